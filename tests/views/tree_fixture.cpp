/*
 * Fills a table, finishes it, hands it to the model, then opens and sorts the top row, so a test
 * starts from a tree that is ready to read. Lookups go by path through the model's own rows, and
 * Expand keeps the fake view and the model in step.
 */
#include "tree_fixture.h"

#include <functional>

namespace dorvale::test {

TTreeFixture::TTreeFixture() {
    TMFT_RECORD* root = Table.Root();
    Big = Table.Folder(root, u"Big");
    TMFT_RECORD* sub = Table.Folder(Big, u"Sub");
    Table.File(sub, u"s1.iso", 5000);
    ATxt = Table.File(Big, u"a.txt", 100, kSummerNoon - 2);
    // The newest file of the tree; its date is the one that Big and the root show.
    Table.File(Big, u"b.txt", 300, kSummerNoon + 1);
    Table.File(Big, u"c.dat", 200, kSummerNoon - 1);
    Table.File(Big, u"d.bin", 400, kSummerNoon);
    Small = Table.Folder(root, u"Small");
    Table.File(Small, u"x.doc", 10);
    Table.File(Small, u"y.doc", 20);
    Table.File(Small, u"z.doc", 30);
    Table.File(root, u"r1.sys", 50, kWinterNoon, kAttrHidden | kAttrSystem | kAttrArchive);
    Table.File(root, u"r2.log", 60);
    Table.Finish();
    TFormatContext format;
    format.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    Model.SetFormat(format);
    Model.FillTree(&Table.Scan());
    Expand(kTopNode);
    Model.SortTree(View);
}

TNodeId TTreeFixture::Row(const QString& path) const {
    // Depth first. A file-group row is never the answer itself but is searched below, which is how
    // C:\Big\a.txt is found. The walk also reaches folders nobody opened, so it makes their rows
    // on the way.
    std::function<TNodeId(TNodeId)> find = [&](TNodeId n) -> TNodeId {
        if (!Model.Node(n).IsFilesNode && Model.FullPath(n) == path) return n;
        for (uint32_t k = 0; k < Model.ChildCount(n); ++k)
            if (const TNodeId f = find(Model.Child(n, k)); f != kNoNode) return f;
        return kNoNode;
    };
    return find(kTopNode);
}

TNodeId TTreeFixture::Group(const QString& folderPath) const {
    const TNodeId folder = Row(folderPath);
    for (uint32_t k = 0; k < Model.ChildCount(folder); ++k)
        if (Model.Node(Model.Child(folder, k)).IsFilesNode) return Model.Child(folder, k);
    // The folder shows its files directly, as Small does.
    return kNoNode;
}

void TTreeFixture::Expand(TNodeId node) {
    Model.rowCount(Index(node));
    // Entered before OnExpanded, so that the view already reports the row as open during that
    // call.
    View.Expanded.insert(node);
    Model.OnExpanded(Index(node), View);
}

std::vector<QString> TTreeFixture::ChildNames(TNodeId node) const {
    std::vector<QString> names;
    for (uint32_t k = 0; k < Model.ChildCount(node); ++k) {
        const TNodeId c = Model.Child(node, k);
        names.push_back(Model.Node(c).IsFilesNode ? QStringLiteral("[group]")
                                                  : Model.CellText(c, 0));
    }
    return names;
}

}  // namespace dorvale::test
