// The item commands and their menu on real folder walks: which paths each command takes,
// the question before many windows, Copy Path, deletes and the trash in a temporary data
// home, the menu from the tree, the file list and the treemap, and a dump's paths.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>

#include "file_list_model.h"
#include "menu_support.h"
#include "temp_dir.h"
#include "top_panel.h"
#include "window_support.h"

namespace dorvale {
namespace {

namespace fs = std::filesystem;

// Takes the URLs the window hands to the desktop instead of starting applications.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process and finds its slot by name through the
    // meta-object, so Open has to stay a slot of that name. While a recorder lives, file URLs
    // opened through QDesktopServices end up in Urls.
    TUrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList Urls;

public slots:
    // toEncoded gives percent-encoded ASCII, so Latin-1 loses nothing and a byte such as 0xFF
    // stays visible as %FF.
    void Open(const QUrl& url) { Urls << QString::fromLatin1(url.toEncoded()); }
};

// Uses lstat so that a link counts as itself: it exists even when its target is gone, and a
// deleted link is not mistaken for a present one because its target lives on.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Nothing is escaped here, so the result equals a recorded URL just for paths whose characters
// need no percent-encoding, as in the tests that call it.
QString Url(const std::string& path) { return QString::fromLatin1(QByteArray::fromStdString("file://" + path)); }

// A window over a walk of `root`; no session bus, so the file manager never answers and
// folders go to the desktop's default application.
struct TActionsWindow {
    // The bus address is set before the window is made, so no part of the window can have used the
    // real bus first. The constructor returns after the status line reports the finished scan, or
    // after ten seconds with a failure; EXPECT is used because ASSERT returns from the function,
    // which a constructor does not allow.
    explicit TActionsWindow(const std::string& root) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dorvale-test-bus");
        Window = MakeWindow({"dorvale", root + "/"});
        ShowActive(*Window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status(*Window).startsWith("Scan completed in "); }, 10000));
        Tree = Find<QTreeView>(*Window, "vst");
        Tree->expandAll();
    }
    // Searches depth first below `parent` and expands each row it passes, so the row found is
    // visible in the tree and has a rectangle to click on. A file group row is not accepted as the
    // match, but its children are still searched. An invalid index means that no row has the path.
    QModelIndex Row(const QModelIndex& parent, const QString& path) const {
        const TFolderTreeModel& model = Window->TreeModel();
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex child = model.index(r, 0, parent);
            Tree->expand(child);
            if (model.FullPath(model.NodeOf(child)) == path && model.Kind(model.NodeOf(child)) != TRowKind::FileGroup)
                return child;
            if (const QModelIndex inner = Row(child, path); inner.isValid()) return inner;
        }
        return {};
    }
    // Selects the tree rows of these paths (shown texts) and nothing else.
    void SelectInTree(const std::vector<QString>& paths) {
        // The rows below are added one by one with Select, which keeps earlier ones, so the old
        // selection must be cleared first.
        Tree->selectionModel()->clearSelection();
        for (const QString& p : paths) {
            // Row looks at the children of the index it gets, so the top row itself would not be
            // found and is matched by its path here.
            const QModelIndex row =
                p == TopPath() ? Window->TreeModel().TopIndex() : Row(Window->TreeModel().TopIndex(), p);
            // A failed ASSERT leaves this helper and not the calling test: the test goes on with a
            // partial selection, already marked as failed.
            ASSERT_TRUE(row.isValid()) << p.toStdString();
            Tree->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QString TopPath() const {
        return Window->TreeModel().FullPath(Window->TreeModel().NodeOf(Window->TreeModel().TopIndex()));
    }
    // QAction::trigger does nothing on a disabled action, so a command that is switched off shows
    // as a missing effect in the test's checks.
    void Trigger(const char* action) { Find<QAction>(*Window, action)->trigger(); }

    std::unique_ptr<TfrmDorvaleMain> Window;
    // Points into Window's widgets and is valid as long as Window is.
    QTreeView* Tree = nullptr;
};

QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

// Has to be called before the command is triggered: the question is answered from within the
// trigger call, which would otherwise wait for a click.
void AnswerYes() {
    AnswerNextDialog<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
}

// Fails the test when any dialog shows while `run` runs.
void ExpectNoDialog(const std::function<void()>& run) {
    bool asked = false;
    QTimer watch;
    // A modal dialog keeps `run` from returning, but its event loop still serves this timer. The
    // timer notes the dialog and rejects it, so the test fails instead of hanging. Message boxes
    // are caught too, since QMessageBox is a QDialog.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            modal->reject();
        }
    });
    watch.start(10);
    run();
    // Gives a dialog opened without blocking, or a timeout that is already due, a last chance to
    // be seen.
    QApplication::processEvents();
    EXPECT_FALSE(asked);
}

TEST(ItemActions, ExploreTakesEachFolderOnceInARow) {
    TTempDir dir;
    const std::string& r = dir.Path();
    fs::create_directories(r + "/A");
    fs::create_directories(r + "/B");
    for (const char* f : {"/A/a1", "/A/a2", "/A/a3"}) WriteText(r + f, "x");
    // The sizes fix the order of the file list used below: big with 30 bytes, mid with 20, then
    // the three files of one byte.
    WriteText(r + "/B/big", std::string(30, 'b'));
    WriteText(r + "/A/mid", std::string(20, 'm'));
    TActionsWindow w(r);
    TUrlRecorder urls;

    w.SelectInTree({Q(r + "/A/a1"), Q(r + "/A/a2"), Q(r + "/A/a3")});
    w.Trigger("actExplorerHere");
    // Three files of one folder give one URL, not three.
    EXPECT_EQ(urls.Urls, QStringList({Url(r + "/A")}));

    // The file list in size order: B/big, A/mid, A/a1… alternates A and B.
    auto* pages = Find<QTabWidget>(*w.Window, "PageControl1");
    pages->setCurrentIndex(1);
    auto* list = Find<QTreeView>(*w.Window, "vstFiles");
    auto* model = static_cast<TFileListModel*>(list->model());
    // Five rows are the five files written above. The override cursor must be gone as well, so
    // that the commands do not run while the window still shows itself busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->RowCount() == 5 && !QApplication::overrideCursor(); }, 5000));
    list->selectAll();
    urls.Urls.clear();
    w.Trigger("actExplorerHere");
    // The rows' folders read B, A, A, A, A; the repeats in a row collapse, which leaves B and then
    // A in list order.
    EXPECT_EQ(urls.Urls, QStringList({Url(r + "/B"), Url(r + "/A")}));
    list->selectionModel()->clearSelection();
    // Rows 0, 1 and 4 are big, mid and one of the small files, so the folders are B, A, A. The gap
    // between the rows does not bring A up a second time.
    for (int row : {0, 1, 4})
        list->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    urls.Urls.clear();
    w.Trigger("actExplorerHere");
    EXPECT_EQ(urls.Urls, QStringList({Url(r + "/B"), Url(r + "/A")}));

    // Copy Path of a selection in two folders: every item keeps its own folder.
    w.Trigger("actCopyPath");
    // The file list's page is in front, so the command takes the list's selection and not the tree
    // rows selected earlier.
    EXPECT_EQ(QApplication::clipboard()->text(),
              model->FullPath(0) + "\n" + model->FullPath(1) + "\n" + model->FullPath(4) + "\n");
    EXPECT_EQ(model->FullPath(0), Q(r + "/B/big"));
    EXPECT_EQ(model->FullPath(1), Q(r + "/A/mid"));
}

TEST(ItemActions, OpenAsksAtSixNotAtFive) {
    TTempDir dir;
    const std::string& r = dir.Path();
    std::vector<QString> six;
    for (int f = 0; f < 6; ++f) {
        WriteText(r + "/f" + std::to_string(f), "x");
        six.push_back(Q(r + "/f" + std::to_string(f)));
    }
    TActionsWindow w(r);
    TUrlRecorder urls;
    // Five files are the largest selection that opens without a question; the sixth brings it up.
    const std::vector<QString> five(six.begin(), six.begin() + 5);
    w.SelectInTree(five);
    ExpectNoDialog([&] { w.Trigger("actOpen"); });
    EXPECT_EQ(urls.Urls.size(), 5);

    w.SelectInTree(six);
    urls.Urls.clear();
    // No must open nothing at all, not the first five. The same selection is then triggered again
    // with Yes, which opens all six.
    AnswerNextDialog<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.informativeText(), "You are about to open 6 files - are you sure?");
        box.button(QMessageBox::No)->click();
    });
    w.Trigger("actOpen");
    EXPECT_TRUE(urls.Urls.isEmpty());
    AnswerYes();
    w.Trigger("actOpen");
    EXPECT_EQ(urls.Urls.size(), 6);
    EXPECT_TRUE(urls.Urls.contains(Url(r + "/f0")));
}

TEST(ItemActions, CommandPromptStartsOneTerminalInTheFilesFolder) {
    TTempDir dir;
    TTempDir bin;
    // Each terminal started publishes its folder whole, under its own process number.
    const std::string records = bin.File("where");
    fs::create_directories(records);
    WriteText(bin.File("x-terminal-emulator"), "#!/bin/sh\nprintf '%s' \"$(pwd)\" > '" + bin.Path() + "/'$$ && mv '" +
                                                   bin.Path() + "/'$$ '" + records + "/'$$\n");
    fs::permissions(bin.File("x-terminal-emulator"), fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // The temporary folder comes first, so its terminal wins over an installed one of the same
    // name, while the script still finds mv in the rest of PATH.
    qputenv("PATH", QByteArray::fromStdString(bin.Path()) + ":" + path);
    // The byte 0xFE occurs in no valid UTF-8, so a folder passed on through a plain text
    // conversion would not arrive as this name.
    const std::string folder = dir.File("\xfe odd");
    fs::create_directories(folder);
    WriteText(folder + "/a", "x");
    WriteText(folder + "/b", "x");
    TActionsWindow w(dir.Path());
    // The shown text carries an undecodable byte as a lone surrogate, 0xDC00 plus the byte: 0xFE
    // becomes U+DCFE. Tree rows are looked up by this text, while files on disk are reached by the
    // bytes.
    const QString shown = Q(dir.Path()) + QString::fromStdU16String(u"/\xDCFE odd");
    w.SelectInTree({shown + "/a", shown + "/b"});
    w.Trigger("actCommandPromptHere");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::is_empty(records); }, 60000));
    // PATH is put back after the wait, when the terminal has been started and its script has run.
    qputenv("PATH", path);
    std::vector<std::string> started;
    for (const fs::directory_entry& e : fs::directory_iterator(records)) started.push_back(ReadText(e.path()));
    // Two files were selected in the folder, yet one record is expected, holding the folder's
    // exact bytes.
    EXPECT_EQ(started, std::vector<std::string>{folder});
}

TEST(ItemActions, CopyPathPutsEachPathAndALineFeed) {
    TTempDir dir;
    WriteText(dir.File("one.txt"), "x");
    TActionsWindow w(dir.Path());
    w.SelectInTree({Q(dir.File("one.txt"))});
    w.Trigger("actCopyPath");
    EXPECT_EQ(QApplication::clipboard()->text(), Q(dir.File("one.txt")) + "\n");
}

// A name that is not UTF-8 reaches the clipboard as its bytes, in the text and in the URI list.
TEST(ItemActions, CopyPathKeepsTheBytesOfNamesThatAreNotUtf8) {
    TTempDir dir;
    // The name has two traps: 0xFF is not UTF-8, and the bare percent sign has to be escaped in a
    // URI or it would read as the start of an escape.
    const std::string odd = dir.File("\xff odd%.txt");
    WriteText(odd, "x");
    WriteText(dir.File("plain.txt"), "xx");
    TActionsWindow w(dir.Path());
    w.SelectInTree({Q(dir.File("plain.txt")), Q(dir.Path()) + QString::fromStdU16String(u"/\xDCFF odd%.txt")});
    w.Trigger("actCopyPath");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const std::string text = dir.File("plain.txt") + "\n" + odd + "\n";
    // The raw data of each format is compared, because text() would pass through a QString and
    // could not show the byte 0xFF unchanged.
    EXPECT_EQ(data->data("text/plain").toStdString(), text);
    EXPECT_EQ(data->data("text/plain;charset=utf-8").toStdString(), text);
    std::vector<std::string> named;
    // Lines of a URI list end in CR LF, so splitting at the line feed leaves a CR to trim and an
    // empty last piece, which the check below drops.
    for (const QByteArray& line : data->data("text/uri-list").split('\n')) {
        // Strict mode refuses a badly escaped URL instead of repairing it, so a bare percent sign
        // would lose its line and fail the comparison. From a good line the path is taken fully
        // encoded and decoded to bytes: %FF gives 0xFF and %25 gives the percent sign.
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            named.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    EXPECT_EQ(named, std::vector<std::string>({dir.File("plain.txt"), odd}));
}

TEST(ItemActions, DeleteTakesAFolderOnceAndNeverFollowsALink) {
    TTempDir dir;
    TTempDir outside;
    const std::string& r = dir.Path();
    fs::create_directories(r + "/A");
    WriteText(r + "/A/inner", "x");
    WriteText(outside.File("keep"), "k");
    // The link leads to a folder with a file in it; a delete that followed the link would take
    // `keep` along.
    fs::create_directory_symlink(outside.Path(), r + "/link");
    WriteText(r + "/\xff.bin", "x");
    WriteText(r + "/stay", "x");
    TActionsWindow w(r);
    const QString oddName = QString::fromStdU16String(u"/\xDCFF.bin");

    // Four rows are selected, but A/inner goes with its folder A, so the question counts three
    // items and does not name inner.
    w.SelectInTree({Q(r + "/A"), Q(r + "/A/inner"), Q(r + "/link"), Q(r) + oddName});
    AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
        EXPECT_TRUE(box.informativeText().startsWith("You are about to delete for good 3 items - are you sure?"))
            << box.informativeText().toStdString();
        EXPECT_FALSE(box.informativeText().contains("inner"));
        box.button(QMessageBox::Yes)->click();
    });
    w.Trigger("actDeleteNoRecycle");
    EXPECT_FALSE(Exists(r + "/A"));
    EXPECT_FALSE(Exists(r + "/link"));
    EXPECT_FALSE(Exists(r + "/\xff.bin"));
    // The link is gone and its target's content is not: the delete removed the link itself.
    EXPECT_TRUE(Exists(outside.File("keep")));
    EXPECT_TRUE(Exists(r + "/stay"));
}

// The delete does not touch the result itself: the folder monitor takes the items out.
TEST(ItemActions, ADeleteLeavesTheTotalsThroughTheMonitor) {
    TTempDir dir;
    const std::string& r = dir.Path();
    fs::create_directories(r + "/A");
    WriteText(r + "/A/inner", "xx");
    WriteText(r + "/stay", "x");
    TActionsWindow w(r);
    // The delete has to wait until the folder is being watched, since the totals change through
    // the monitor and a removal before that could go unnoticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Window->Monitor().FolderMon().Watching(); }, 20000));
    // The pointer is read again after the refresh, so the test also relies on the top record
    // staying in place while its totals change.
    const TMFT_RECORD* top = w.Window->TreeModel().RootRecord();
    ASSERT_EQ(top->SubFoldersNumFiles, 2);

    w.SelectInTree({Q(r + "/A")});
    AnswerYes();
    w.Trigger("actDeleteNoRecycle");
    // The folder is gone from disk as soon as the trigger returns; the totals follow later, hence
    // the wait for a refresh.
    ASSERT_FALSE(Exists(r + "/A"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Window->Monitor().RefreshCount() >= 1; }, 20000));
    // Before the delete the top counted inner with 2 bytes and stay with 1; what remains is one
    // file and one byte.
    EXPECT_EQ(top->SubFoldersNumFiles, 1);
    EXPECT_EQ(top->SubFoldersTotSize, 1u);
}

TEST(ItemActions, TrashMovesTheLinkAndSkipsWhatChanged) {
    TTempDir dir;
    TTempDir data;
    TTempDir outside;
    ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const std::string& r = dir.Path();
    WriteText(outside.File("keep"), "k");
    fs::create_directory_symlink(outside.Path(), r + "/link");
    WriteText(r + "/changes", "x");
    TActionsWindow w(r);
    // The scan saw a file here; now a folder has its name. The row still describes the file, so
    // the command must notice the difference before it moves anything.
    fs::remove(r + "/changes");
    fs::create_directories(r + "/changes");

    w.SelectInTree({Q(r + "/link"), Q(r + "/changes")});
    AnswerNextDialog<QMessageBox>([](QMessageBox& box) {
        EXPECT_TRUE(box.informativeText().startsWith("You are about to move to the trash 2 items"));
        // The answer to the report is set up before Yes is clicked, because the report opens
        // within the same trigger call, before control returns to the test.
        AnswerNextDialog<QMessageBox>([](QMessageBox& report) {
            EXPECT_TRUE(report.informativeText().contains("/changes: changed since the scan"))
                << report.informativeText().toStdString();
            report.button(QMessageBox::Ok)->click();
        });
        box.button(QMessageBox::Yes)->click();
    });
    w.Trigger("actDeleteRecycle");
    EXPECT_FALSE(Exists(r + "/link"));
    // The trash lies below XDG_DATA_HOME, which points to a temporary folder here, so the user's
    // own trash is not touched. The entry must be the link, not a copy of its target.
    EXPECT_TRUE(fs::is_symlink(data.Path() + "/Trash/files/link"));
    EXPECT_TRUE(Exists(outside.File("keep")));
    EXPECT_TRUE(fs::is_directory(r + "/changes"));
}

// The folder above the item, or the item itself, is swapped while the question is open: the
// item is skipped and listed, and nothing outside the scanned folder is deleted or trashed.
struct TWindowSwap {
    const char* Name;
    const char* Kept;  // where the scanned victim lies after the swap
    std::function<bool(const std::string& root, const std::string& outside)> Swap;  // false: not possible here
};

// Each swap makes the path a/victim lead to something other than the scanned file. Kept tells
// where to look afterwards for the content that must survive.
const TWindowSwap kWindowSwaps[] = {
    {"a link in place of the folder above", "/a.old/victim",
     [](const std::string& r, const std::string& o) {
         // The scanned folder lives on as a.old, while the old path now leads through the link to
         // the victim outside.
         fs::rename(r + "/a", r + "/a.old");
         fs::create_directory_symlink(o, r + "/a");
         return true;
     }},
    {"a bind mount over the folder above", "/a/victim",
     [](const std::string& r, const std::string& o) {
         // Mounting needs privileges; without them the call fails and the case is reported as not
         // possible. The mount covers the scanned victim, which is back at its old path once the
         // test unmounts.
         return ::mount(o.c_str(), (r + "/a").c_str(), nullptr, MS_BIND, nullptr) == 0;
     }},
    {"the file saved anew under its name", "/a/victim",
     [](const std::string& r, const std::string&) {
         const std::string victim = r + "/a/victim";
         struct stat st {};
         ::lstat(victim.c_str(), &st);
         // Same length as "inside", six bytes, so the size cannot give the swap away. The new file
         // differs in its identity and in its modification time, set five seconds later below.
         WriteText(victim + ".new", "INSIDE");
         const timespec later[2] = {{st.st_mtim.tv_sec + 5, 0}, {st.st_mtim.tv_sec + 5, 0}};
         ::utimensat(AT_FDCWD, (victim + ".new").c_str(), later, 0);
         // The rename replaces the victim in one step, so its name is at no moment without a file.
         fs::rename(victim + ".new", victim);
         return true;
     }},
};

TEST(ItemActions, ASwapWhileTheQuestionIsOpenDeletesNothingOutside) {
    // Counts the cases that could not be set up, so that one refused mount does not end the loop
    // for the others.
    int skipped = 0;
    for (const bool toTrash : {false, true})
        for (const TWindowSwap& c : kWindowSwaps) {
            SCOPED_TRACE(std::string(c.Name) + (toTrash ? ", trash" : ", delete"));
            TTempDir dir;
            TTempDir data;
            TTempDir outside;
            ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
            const std::string& r = dir.Path();
            fs::create_directories(r + "/a");
            WriteText(r + "/a/victim", "inside");
            // Six bytes like the scanned victim, so the size does not tell the outside file from
            // the inside one.
            WriteText(outside.File("victim"), "outer!");
            TActionsWindow w(r);
            w.SelectInTree({Q(r + "/a/victim")});
            bool swapped = false;
            // Outlives the iteration: without a report its watch stays for the next dialog.
            auto report = std::make_shared<QString>();
            // The swap runs inside the question's answer: after the item was chosen and before the
            // delete is confirmed, which is the moment under test.
            AnswerNextDialog<QMessageBox>([&](QMessageBox& box) {
                swapped = c.Swap(r, outside.Path());
                // Without a swap the victim is still the scanned file and Yes would rightly delete
                // it, so the question is declined.
                if (!swapped) {
                    box.button(QMessageBox::No)->click();
                    return;
                }
                AnswerNextDialog<QMessageBox>([report](QMessageBox& shown) {
                    *report = shown.informativeText();
                    // A watch left over from a case without a report may meet a later box that has
                    // no Ok button; it is then left alone.
                    if (QAbstractButton* ok = shown.button(QMessageBox::Ok)) ok->click();
                });
                box.button(QMessageBox::Yes)->click();
            });
            w.Trigger(toTrash ? "actDeleteRecycle" : "actDeleteNoRecycle");
            ::umount2((r + "/a").c_str(), MNT_DETACH);
            // The unmount stands before this exit and before the checks, so the scanned folder is
            // uncovered for the check of Kept and no mount is left when the temporary folders go.
            // Where nothing was mounted the call fails without harm to the case.
            if (!swapped) {
                ++skipped;
                continue;
            }
            EXPECT_TRUE(report->contains(Q(r + "/a/victim") + ": changed since the scan")) << report->toStdString();
            EXPECT_EQ(ReadText(outside.File("victim")), "outer!");
            // The untouched file outside is half of the proof; the scanned content must also still
            // lie where the swap left it.
            EXPECT_TRUE(Exists(r + c.Kept));
            EXPECT_FALSE(fs::exists(data.Path() + "/Trash/files/victim"));
        }
    // Comes last so that the possible cases have run. A failure among them still counts, since
    // googletest reports a test that failed as failed even when it is also skipped.
    if (skipped) GTEST_SKIP() << "the bind mount cases need root; the others ran";
}

TEST(ItemActions, TheMenuComesFromEveryViewAndRunsTheOwnItems) {
    TTempDir dir;
    TTempDir apps;
    fs::create_directories(apps.File("applications"));
    // Together with the cache entry below, this makes an application for text/plain known whatever
    // is installed. The system's data folder stays in the search path behind it.
    WriteText(apps.File("applications/dorvale-test-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Dorvale Test Viewer\nExec=true %f\nMimeType=text/plain;\n");
    WriteText(apps.File("applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=dorvale-test-viewer.desktop;\n");
    ::setenv("XDG_DATA_DIRS", (apps.Path() + ":/usr/share").c_str(), 1);
    WriteText(dir.File("note.txt"), "x");
    WriteText(dir.File("other.txt"), "xx");
    TActionsWindow w(dir.Path());

    // The tree: a right click on an unselected row selects it; the own items come first.
    w.SelectInTree({Q(dir.File("other.txt"))});
    // The click goes to note.txt while other.txt is selected; the path copied at the end tells
    // which of the two the menu worked on.
    const QModelIndex note = w.Row(w.Window->TreeModel().TopIndex(), Q(dir.File("note.txt")));
    QStringList texts;
    bool viewerOffered = false;
    // Set up before the request is emitted, because the menu runs its own loop and the emit
    // returns once it has closed.
    AnswerNextMenu([&](QMenu& menu) {
        for (QAction* entry : menu.actions()) texts << entry->text();
        // The viewer is not among the top entries compared below; EntryNamed also looks into
        // sub-menus and finds it there.
        viewerOffered = EntryNamed(menu, "Dorvale Test Viewer") != nullptr;
        Choose(menu, EntryNamed(menu, "Copy Path"));
    });
    emit w.Tree->customContextMenuRequested(w.Tree->visualRect(note).center());
    // An empty text is a separator: four strings here stand for three commands and the line after
    // them.
    EXPECT_EQ(texts.mid(0, 4), QStringList({"Show in File Manager", "Open Terminal Here", "Copy Path", ""}));
    EXPECT_EQ(texts.mid(4), QStringList({"Open file or folder", "Open With", "Move to Trash",
                                         "Delete Permanently", "Properties", "", "Refresh Folder"}));
    EXPECT_TRUE(viewerOffered);
    EXPECT_EQ(QApplication::clipboard()->text(), Q(dir.File("note.txt")) + "\n");

    // The treemap asks for the same menu over the tree's selection; dismissing it runs nothing.
    QApplication::clipboard()->clear();
    QWidget* map = Find<QWidget>(*w.Window, "pbTreemap");
    // The context menu event is sent to a point on the map, so the map must have been laid out
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Window->Treemap().ActiveTreemap(); }, 5000));
    bool shown = false;
    AnswerNextMenu([&](QMenu& menu) {
        shown = true;
        menu.close();
    });
    const QPoint middle(map->width() / 2, map->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, map->mapToGlobal(middle));
    QApplication::sendEvent(map, &event);
    EXPECT_TRUE(shown);
    // The clipboard was emptied above, so any text would mean that the dismissed menu had run Copy
    // Path after all.
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    // The file list: its own row, not the tree's.
    Find<QTabWidget>(*w.Window, "PageControl1")->setCurrentIndex(1);
    auto* list = Find<QTreeView>(*w.Window, "vstFiles");
    auto* model = static_cast<TFileListModel*>(list->model());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->RowCount() == 2 && !QApplication::overrideCursor(); }, 5000));
    // Starts as true so that a menu that never comes cannot pass the check below.
    bool refreshOffered = true;
    AnswerNextMenu([&refreshOffered](QMenu& menu) {
        refreshOffered = EntryNamed(menu, "Refresh Folder") != nullptr;
        Choose(menu, EntryNamed(menu, "Copy Path"));
    });
    emit list->customContextMenuRequested(list->visualRect(model->index(1, 0)).center());
    EXPECT_FALSE(refreshOffered) << "the tree's folders are refreshed, not the list's files";
    EXPECT_EQ(QApplication::clipboard()->text(), model->FullPath(1) + "\n");
}

TEST(ItemActions, PropertiesWithoutAFileManagerShowOurOwnDialog) {
    TTempDir dir;
    const std::string file = dir.File("\xff props.txt");
    WriteText(file, std::string(1000, 'p'));
    // Read and write for the owner is 0600 and read for the group 0040, together the 0640 and
    // rw-r----- expected in the dialog.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TActionsWindow w(dir.Path());
    const QString shown = Q(dir.Path()) + QString::fromStdU16String(u"/\xDCFF props.txt");
    w.SelectInTree({shown});
    QStringList texts;
    AnswerNextDialog<QDialog>([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "dlgProperties");
        // The labels are copied while the dialog is open, since it may be gone when the trigger
        // returns.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        dialog.reject();
    });
    w.Trigger("actProperties");
    EXPECT_TRUE(texts.contains(shown)) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("rw-r----- (0640)")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Size on disk:"));
}

TEST(ItemActions, NothingButCopyPathForADumpsPaths) {
    SKIP_WITHOUT_NTFS_FIXTURES();
    auto window = MakeWindow({"dorvale"});
    window->show();
    auto* combo = Find<QComboBox>(*window, "cbDrive");
    // The entry for opening a dump is the last one of the drive box.
    const int dumpEntry = combo->count() - 1;
    combo->setCurrentIndex(dumpEntry);
    ChooseFileInNextDialog(Fixture("win10-4k.MFT"));
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the signal
    // is sent by hand. The answer to the file dialog has to be in place before it.
    emit combo->activated(dumpEntry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window).startsWith("Scan completed in "); }, 20000));
    for (const char* name : {"actOpen", "actExplorerHere", "actCommandPromptHere", "actDeleteRecycle",
                             "actDeleteNoRecycle", "actProperties"})
        EXPECT_FALSE(Find<QAction>(*window, name)->isEnabled()) << name;
    auto* tree = Find<QTreeView>(*window, "vst");
    const QModelIndex top = window->TreeModel().TopIndex();
    QStringList enabled;
    // Disabled entries may still be listed; the test collects what can be chosen and leaves out
    // separators.
    AnswerNextMenu([&](QMenu& menu) {
        for (QAction* entry : menu.actions())
            if (entry->isEnabled() && !entry->isSeparator()) enabled << entry->text();
        menu.close();
    });
    emit tree->customContextMenuRequested(tree->visualRect(top).center());
    EXPECT_EQ(enabled, QStringList({"Copy Path"}));
    // A dump's paths name no file here: text as shown, no file URLs.
    Find<QAction>(*window, "actCopyPath")->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(copied->hasFormat("text/uri-list"));
    EXPECT_EQ(copied->text(), window->TreeModel().FullPath(window->TreeModel().NodeOf(top)) + "\n");
    // The recorder is in place before the trigger, so an open that got through would be recorded
    // here and start no application.
    TUrlRecorder urls;
    Find<QAction>(*window, "actOpen")->trigger();
    EXPECT_TRUE(urls.Urls.isEmpty());
}

}  // namespace
}  // namespace dorvale

#include "item_actions_test.moc"
