/*
 * Builds the rows of the settings table, where a row is a pair of closures: one reads stored keys
 * and applies them, the other takes the present state and writes it. A row holds no widget
 * pointer; it looks its control up by name on each run, so rows can be made before the window
 * exists. The closures keep references to the context, and some to a value object, so both must
 * outlive the table. Panel sizes and the design order of columns live in the context, where
 * restore, save and the resize watch share them.
 */
#include "settings_rows.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>

#include "setting_values.h"
#include "window_placement.h"

namespace dorvale {

namespace {

// Null without a window, and also when the name exists but belongs to an object of another type.
// Every caller has to test the result.
template <class T>
T* Control(const TSettingsContext& c, const std::string& name) {
    return c.Window ? c.Window->findChild<T*>(QString::fromStdString(name)) : nullptr;
}

// Actions and buttons keep their exclusiveness in different places, and a button has two: its own
// auto-exclusive flag, or membership in an exclusive button group. Any other object counts as
// free-standing.
bool InExclusiveGroup(const QObject& control) {
    if (const auto* action = qobject_cast<const QAction*>(&control))
        return action->actionGroup() && action->actionGroup()->isExclusive();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->autoExclusive() || (button->group() && button->group()->exclusive());
    return false;
}

// Stem "Col", index 3 and suffix "width" give "Col3width"; without a suffix the key ends in the
// number.
std::string Indexed(const std::string& stem, int i, const char* suffix = "") {
    return stem + std::to_string(i) + suffix;
}

// Element i is the place where logical column i is shown, not the column shown at place i. With
// column 2 dragged to the front of three, the result is {1, 2, 0}.
std::vector<int64_t> VisualOrder(const QHeaderView& header) {
    std::vector<int64_t> order;
    for (int i = 0; i < header.count(); ++i) order.push_back(header.visualIndex(i));
    return order;
}

// Targets in ascending order, so a later move never undoes an earlier one.
void ApplyOrder(QHeaderView& header, const std::vector<int64_t>& positions) {
    // Needs one position per column, as the elements are read unchecked. The visual index is asked
    // for anew at each move because earlier moves shift the columns. For {1, 2, 0} from the plain
    // order, column 2 moves to place 0, which already leaves columns 0 and 1 at places 1 and 2.
    for (int place = 0; place < header.count(); ++place)
        for (int i = 0; i < header.count(); ++i)
            if (positions[static_cast<size_t>(i)] == place) header.moveSection(header.visualIndex(i), place);
}

// Works on splitters with exactly two panes, and ignores the -1 that indexOf gives for a widget
// that is not a pane. The total stays the same where it can: panes of 300 and 300 with a size of
// 200 for the first become 200 and 400. A size at or above the total leaves the other pane 1
// rather than zero or less, since Qt collapses a pane of size 0.
void SetShare(QSplitter& splitter, int index, int size) {
    QList<int> sizes = splitter.sizes();
    if (sizes.size() != 2 || index < 0 || index > 1) return;
    const int total = sizes[0] + sizes[1];
    sizes[index] = size;
    sizes[1 - index] = std::max(total - size, 1);
    splitter.setSizes(sizes);
}

// Notes a panel's size at every resize while it is shown, and gives it that size again when it
// is shown: once hidden, its splitter squeezes it to its minimum, and neither a save nor the
// next show may take that for the size the user gave it.
class TShownSizeWatch : public QObject {
public:
    // The panel is the parent, so the watch is deleted with it. The referenced size must stay
    // valid for as long as the panel lives.
    TShownSizeWatch(QWidget& panel, Qt::Orientation along, int& size) : QObject(&panel), FAlong(along), FSize(size) {
        // PanelKey recognises an attached watch by this name. The class has no Q_OBJECT, so its
        // type alone would not tell it from other child objects.
        setObjectName("ShownSizeWatch");
        panel.installEventFilter(this);
    }

protected:
    // Only observes: returning false lets the panel handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = static_cast<QWidget*>(watched);
        // While it is being shown, before its Show event, the splitter resizes it to its minimum.
        if (event->type() == QEvent::Resize && panel->isVisible()) {
            const int size = FAlong == Qt::Vertical ? panel->height() : panel->width();
            // A zero extent says nothing about the user's choice, so the last good size stays.
            if (size > 0) FSize = size;
        } else if (event->type() == QEvent::Show) {
            if (auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget()))
                SetShare(*splitter, splitter->indexOf(panel), FSize);
        }
        return false;
    }

private:
    Qt::Orientation FAlong;
    // Refers to the panel's entry in the context's PanelSizes, which is how a size noted here
    // reaches the save closure.
    int& FSize;
};

// Shared by the height and width rows; the orientation picks which dimension is measured and
// limited.
TSettingRow PanelKey(TSettingsContext& c, const std::string& panel, const std::string& splitter,
                     const std::string& key, int fallback, Qt::Orientation along) {
    const auto restore = [&c, panel, splitter, key, fallback, along](TSettingsReader& r) {
        auto* s = Control<QSplitter>(c, splitter);
        auto* p = Control<QWidget>(c, panel);
        if (!s || !p) return;
        const int minimum = along == Qt::Vertical ? p->minimumHeight() : p->minimumWidth();
        const int limit = along == Qt::Vertical ? c.Screen.height() : c.Screen.width();
        const int64_t stored = r.Int(key).value_or(fallback);
        // A negative value counts as missing. The rest is limited while still 64 bits wide, so a
        // huge number cannot wrap when narrowed to int. With a minimum of 50 and a screen of 1080,
        // a stored 5000 gives 1080 and a stored 10 gives 50. A minimum larger than the screen wins
        // over the screen.
        const int size = static_cast<int>(std::clamp<int64_t>(stored < 0 ? fallback : stored, std::max(minimum, 1),
                                                              std::max(limit, minimum)));
        // Recorded before the watch is attached, so a panel that is still hidden gets this size at
        // its first show.
        c.PanelSizes[panel] = size;
        // Restore may run more than once; without this test each run would add another event
        // filter to the panel.
        if (!p->findChild<TShownSizeWatch*>("ShownSizeWatch", Qt::FindDirectChildrenOnly))
            new TShownSizeWatch(*p, along, c.PanelSizes[panel]);
        SetShare(*s, s->indexOf(p), size);
    };
    const auto save = [&c, panel, key, fallback, along](TSettingsWriter& w) {
        const auto* p = Control<QWidget>(c, panel);
        if (!p) return;
        // A hidden panel keeps the size it was last laid out with while shown.
        const int laidOut = along == Qt::Vertical ? p->height() : p->width();
        // isHidden asks about the panel's own state, so a panel merely inside a closed window
        // still counts as shown. WA_Resized rules out the default geometry of a widget that was
        // not yet given a size.
        if (!p->isHidden() && p->testAttribute(Qt::WA_Resized) && laidOut > 0) c.PanelSizes[panel] = laidOut;
        const auto known = c.PanelSizes.find(panel);
        w.Int(key, known != c.PanelSizes.end() ? known->second : fallback);
    };
    return {restore, save};
}

}  // namespace

TSettingRow CheckedKey(TSettingsContext& c, const std::string& control, bool fallback) {
    const std::string key = control + "_Checked";
    const auto restore = [&c, control, key, fallback](TSettingsReader& r) {
        QObject* o = Control<QObject>(c, control);
        if (!o) return;
        const bool value = r.Bool(key).value_or(fallback);
        // The property reaches actions and buttons alike without knowing the class. It emits
        // toggled but not triggered or clicked, so handlers of a user's choice do not run;
        // ShownKey is the row for those.
        if (value || !InExclusiveGroup(*o)) o->setProperty("checked", value);
    };
    const auto save = [&c, control, key](TSettingsWriter& w) {
        if (const QObject* o = Control<QObject>(c, control)) w.Bool(key, o->property("checked").toBool());
    };
    return {restore, save};
}

TSettingRow PanelHeightKey(TSettingsContext& c, const std::string& panel, const std::string& splitter, int fallback) {
    return PanelKey(c, panel, splitter, panel + "_Height", fallback, Qt::Vertical);
}

TSettingRow PanelWidthKey(TSettingsContext& c, const std::string& panel, const std::string& splitter, int fallback) {
    return PanelKey(c, panel, splitter, panel + "_Width", fallback, Qt::Horizontal);
}

TSettingRow ColumnKeys(TSettingsContext& c, const std::string& stem, const std::string& view) {
    const auto header = [&c, view]() -> QHeaderView* {
        auto* v = Control<QTreeView>(c, view);
        if (!v) return nullptr;
        // Taken on the first access by either closure and kept from then on. The first restore
        // therefore has to come before anything moves the columns, or the moved order would pass
        // for the design order.
        if (c.DesignOrder[view].empty()) c.DesignOrder[view] = VisualOrder(*v->header());
        return v->header();
    };
    const auto restore = [&c, stem, view, header](TSettingsReader& r) {
        QHeaderView* h = header();
        if (!h) return;
        std::vector<int64_t> positions;
        for (int i = 0; i < h->count(); ++i) {
            // A missing or negative width leaves the column as it is, and one wider than the
            // screen is cut to the screen's width.
            if (const auto width = r.Int(Indexed(stem, i, "width"))) {
                if (*width < 0) r.NoteMalformed(Indexed(stem, i, "width"));
                else h->resizeSection(i, static_cast<int>(std::min<int64_t>(*width, c.Screen.width())));
            }
            // A missing position falls back to the column's present place, which can clash with a
            // stored one: in three unmoved columns with only column 0 stored, at 1, the list is
            // {1, 1, 2} and the design order is used.
            positions.push_back(r.Int(Indexed(stem, i, "pos")).value_or(h->visualIndex(i)));
        }
        ApplyOrder(*h, IsPermutation(positions) ? positions : c.DesignOrder[view]);
    };
    const auto save = [stem, header](TSettingsWriter& w) {
        QHeaderView* h = header();
        if (!h) return;
        for (int i = 0; i < h->count(); ++i) {
            w.Int(Indexed(stem, i, "width"), h->sectionSize(i));
            w.Int(Indexed(stem, i, "pos"), h->visualIndex(i));
        }
    };
    return {restore, save};
}

TSettingRow ItemDataKey(TSettingsContext& c, const std::string& key, const std::string& combo,
                        const std::vector<int>& values, int fallback) {
    const auto restore = [&c, key, combo, values, fallback](TSettingsReader& r) {
        auto* box = Control<QComboBox>(c, combo);
        if (!box) return;
        const int64_t stored = r.Int(key).value_or(fallback);
        // Compared at 64 bits, before narrowing: 4294967297 would turn into 1 as an int and could
        // pass for a listed value.
        const bool listed = std::find(values.begin(), values.end(), stored) != values.end();
        const int item = box->findData(listed ? static_cast<int>(stored) : fallback);
        // When no item carries the value, the present selection stays.
        if (item >= 0) box->setCurrentIndex(item);
    };
    const auto save = [&c, key, combo](TSettingsWriter& w) {
        if (const auto* box = Control<QComboBox>(c, combo)) w.Int(key, box->currentData().toLongLong());
    };
    return {restore, save};
}

// Restore checks the page against the tabs that exist, save against `pages`. With `pages` at 3,
// leaving the fourth tab active writes nothing for the key.
TSettingRow PageKey(TSettingsContext& c, const std::string& key, const std::string& tabs, int pages, int fallback) {
    const auto restore = [&c, key, tabs, fallback](TSettingsReader& r) {
        auto* control = Control<QTabWidget>(c, tabs);
        const int64_t page = r.Int(key).value_or(fallback);
        if (control && page >= 0 && page < control->count()) control->setCurrentIndex(static_cast<int>(page));
    };
    const auto save = [&c, key, tabs, pages](TSettingsWriter& w) {
        const auto* control = Control<QTabWidget>(c, tabs);
        if (control && control->currentIndex() >= 0 && control->currentIndex() < pages)
            w.Int(key, control->currentIndex());
    };
    return {restore, save};
}

TSettingRow ShownKey(TSettingsContext& c, const std::string& key, const std::string& action, bool fallback) {
    const auto restore = [&c, key, action, fallback](TSettingsReader& r) {
        auto* command = Control<QAction>(c, action);
        // Triggering flips the check mark and runs the connected handlers, so it may happen only
        // when the state differs; otherwise a stored TRUE would switch off an action that is
        // already on.
        if (command && command->isChecked() != r.Bool(key).value_or(fallback)) command->trigger();
    };
    const auto save = [&c, key, action](TSettingsWriter& w) {
        if (const auto* command = Control<QAction>(c, action)) w.Bool(key, command->isChecked());
    };
    return {restore, save};
}

TSettingRow LanguageKey(TSettingsContext& c, const std::string& key) {
    // Start-up reads it, before any window exists.
    const auto restore = [](TSettingsReader&) {};
    const auto save = [&c, key](TSettingsWriter& w) {
        if (c.LanguageCode) w.Text(key, c.LanguageCode());
    };
    return {restore, save};
}

TSettingRow PaletteKeys(TSettingsContext& c, const std::string& stem) {
    const auto restore = [&c, stem](TSettingsReader& r) {
        if (!c.SetPalette) return;
        TTypePalette palette = kDefaultPalette;
        // Each colour falls back by itself to the default of the same slot, so one unusable entry
        // does not discard the others. The palette is handed over once, complete.
        for (int i = 0; i < static_cast<int>(palette.size()); ++i)
            palette[i] = static_cast<uint32_t>(r.IntIn(Indexed(stem, i), 0, 0xFFFFFF).value_or(kDefaultPalette[i]));
        c.SetPalette(palette);
    };
    const auto save = [&c, stem](TSettingsWriter& w) {
        const TTypePalette palette = c.Palette ? c.Palette() : kDefaultPalette;
        for (int i = 0; i < static_cast<int>(palette.size()); ++i) w.Int(Indexed(stem, i), palette[i]);
    };
    return {restore, save};
}

// The value object is held by reference and its functions are tested when the row runs, so they
// may be filled in after the row is made. An unset one skips that direction.
TSettingRow IntegerKey(const std::string& key, const TSettingValue<int64_t>& value, int64_t fallback) {
    return {[key, &value, fallback](TSettingsReader& r) {
                if (value.Set) value.Set(r.Int(key).value_or(fallback));
            },
            [key, &value](TSettingsWriter& w) {
                if (value.Get) w.Int(key, value.Get());
            }};
}

TSettingRow TextKey(const std::string& key, const TSettingValue<std::string>& value, const std::string& fallback) {
    return {[key, &value, fallback](TSettingsReader& r) {
                if (value.Set) value.Set(r.Text(key).value_or(fallback));
            },
            [key, &value](TSettingsWriter& w) {
                if (value.Get) w.Text(key, value.Get());
            }};
}

TSettingRow PlacementKeys(TSettingsContext& c) {
    // Evaluated at each restore and save, so a change of screens in between is seen. The size
    // spans the whole virtual desktop; without a screen it is an invalid QSize.
    const auto desktop = [] {
        const QScreen* primary = QGuiApplication::primaryScreen();
        return primary ? primary->virtualSize() : QSize();
    };
    return {[&c, desktop](TSettingsReader& r) {
                if (c.Window) ApplyPlacement(*c.Window, ReadPlacement(r, desktop()));
            },
            [&c, desktop](TSettingsWriter& w) {
                if (c.Window) WritePlacement(w, *c.Window, desktop());
            }};
}

}  // namespace dorvale
