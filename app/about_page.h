// The "About" page: product name and the two short explanations.
#pragma once
#include <QString>

#include "window_part.h"

class QLabel;
class QWidget;

namespace dorvale {

class TAboutPage : public TWindowPart {
public:
    // Builds the widgets at once; ApplyCaptions has to follow before the headings and paragraphs
    // have their text.
    explicit TAboutPage(const QString& product);
    QWidget* Widget() const { return tsAbout; }
    void ApplyCaptions() override;

private:
    // Made without a Qt parent; the labels below sit inside it and are deleted with it.
    QWidget* tsAbout = nullptr;
    QLabel* lblAboutHeading1 = nullptr;
    QLabel* lblAboutHeading2 = nullptr;
    QLabel* lblAboutProduct = nullptr;
    QLabel* lblPara1 = nullptr;
    QLabel* lblPara2 = nullptr;
    QLabel* lblPara3 = nullptr;
    QLabel* lblPara4 = nullptr;
    QLabel* Image2 = nullptr;
};

}  // namespace dorvale
