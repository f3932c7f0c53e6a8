// A temporary XDG data folder with a small MIME database (made by update-mime-database from
// tests/views/mime) and a one-icon theme, set up before the GUI application so that
// QMimeDatabase and the icon theme read only it.
#pragma once
#include <QColor>
#include <string>

namespace dorvale::test {

// The colour of the theme's one icon, "dorvale-note".
inline const QColor kNoteIconColour{0xD0, 0x20, 0x30};

// Call before the application object exists; false (with a reason) when it cannot be made.
bool MakeMimeFixture(const std::string& sourceXml, std::string& reason);
// After the application object exists: use the fixture's icon theme alone.
void UseFixtureIconTheme();
void RemoveMimeFixture();
// Empty when the fixture could be made.
const std::string& MimeFixtureMissing();

}  // namespace dorvale::test

#define SKIP_WITHOUT_MIME_FIXTURE()                                                          \
    do {                                                                                     \
        if (!::dorvale::test::MimeFixtureMissing().empty())                                  \
            GTEST_SKIP() << "no MIME fixture: " << ::dorvale::test::MimeFixtureMissing();    \
    } while (false)
