#pragma once

#include <QChar>
#include <QString>

class QObject;
class TMenuItem;
class TMenuItemList;

// Merging and building menus at run time.

// Inserts copies of the source's items of group index g into the destination, before its
// first item of a higher group (or at the end). The copies are owned by the destination.
void FusionarMenu(TMenuItemList* dest, TMenuItemList* source, int groupIndex);
// The destination takes the source's name, caption, click handler, Visible, Enabled,
// short-cut and picture, and copies of its sub-items (owned by the destination's owner).
// Qt allows equal names, so a copy never fails on one; a look-up by name finds the first.
void CopiarMenuItem(TMenuItem* dest, const TMenuItem* source);
// The item at a path of captions (accelerator "&" ignored) under a menu or menu item,
// creating what is missing; a new top item of a menu gets group index 3. The root itself
// for an empty path. Raises for a null root or a NUL delimiter.
TMenuItem* FindCreateMenu(QObject* root, const QString& path, QChar delimiter);
