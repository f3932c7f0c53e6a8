// One file type's description and icon names from shared-mime-info (through QMimeDatabase),
// asked for the name "*" + extension so that no file is ever touched.
#pragma once
#include <QIcon>
#include <QString>

namespace dorvale {

constexpr int kMaxTypeDescription = 80;

struct TTypeAnswer {
    QString Description;  // at most kMaxTypeDescription units
    QString IconName;
    QString GenericIconName;
};

// Any extension gets an answer: an unknown one gets the database's default type.
TTypeAnswer LookUpType(const QString& extension);

// The theme's icon by the type's icon name, else by its generic icon name, else a null icon.
QIcon ThemeIconOf(const TTypeAnswer& answer);

}  // namespace dorvale
