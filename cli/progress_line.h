// A one-line progress display on stderr, shown only when stderr is a terminal.
#pragma once
#include <string>

namespace dorvale::cli {

class TProgressLine {
public:
    explicit TProgressLine(bool wanted);
    ~TProgressLine();
    void Show(const std::string& text);
    void Clear();
    bool Active() const { return FActive; }

private:
    bool FActive;
    bool FShown = false;
};

}  // namespace dorvale::cli
