#pragma once

#include "base/variants.h"
#include "controls/vexdbtreeview.h"

#include <QTreeWidgetItemIterator>

// The node of a data tree whose record has the identifier, or null.
inline QTreeWidgetItem* TreeNode(TVexDBTreeView* tree, const QString& id) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (VarToStr(TVexDBTreeView::NodeData(*it)->Id) == id)
            return *it;
    return nullptr;
}

// The viewport position of the node, its parents expanded.
inline QPoint TreeNodePoint(TVexDBTreeView* tree, const QString& id) {
    QTreeWidgetItem* node = TreeNode(tree, id);
    tree->scrollToItem(node);
    return tree->visualItemRect(node).center();
}
