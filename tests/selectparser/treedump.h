/*
 * Renders parsed select statements as short strings, so a test can compare a whole tree with one
 * literal. Tree walks the with list, the select list and the from list, and hands their parts to
 * the smaller helpers; a sub-select leads back into Tree, so nesting of any depth comes out in
 * parentheses. Fields, Tables and Params read the descriptor lists of the expression instead of
 * the tree.
 */
#pragma once

#include "data/parserselect.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// One-line texts of a parse tree and of its descriptor lists, for comparisons in tests.
namespace treedump {

// Declared ahead because Value and Tree call each other.
inline QString Tree(const TSelectExpr* expr);

// A value as the tree keeps it: Q.C, Q.*, :V, a sub-select, or "-" for none.
inline QString Value(const TParserBaseObject* node) {
    if (!node)
        return QStringLiteral("-");
    // The node's dynamic type picks the form; a type not tried here comes out as "?", which shows
    // up in a comparison instead of crashing.
    if (const auto* column = dynamic_cast<const TColumnName*>(node)) {
        const QString name =
            column->ColumnName().isEmpty() ? QStringLiteral("*") : column->ColumnName();
        return column->AliasTableName().isEmpty() ? name : column->AliasTableName() + u'.' + name;
    }
    if (const auto* variable = dynamic_cast<const TVariable*>(node))
        return u':' + variable->VariableName();
    if (const auto* expr = dynamic_cast<const TSelectExpr*>(node))
        return u'(' + Tree(expr) + u')';
    return QStringLiteral("?");
}

// "(A, B)" for a list of values or of named items; nothing for none.
inline QString List(const TParserObjectList* list) {
    // A missing list and an empty one stay distinguishable: null gives no text, a list without
    // items gives " ()".
    if (!list)
        return {};
    QStringList out;
    for (int i = 0; i < list->Count(); ++i) {
        // A select item is shown by its alias alone; other nodes go through Value.
        const auto* item = dynamic_cast<const TSelectItem*>(list->Items(i));
        out << (item ? item->AliasName() : Value(list->Items(i)));
    }
    return " (" + out.join(QStringLiteral(", ")) + u')';
}

inline QString Alias(const QString& alias) {
    return alias.isEmpty() ? QString() : " as " + alias;
}

inline QString Item(const TParserBaseObject* node) {
    // The cast is unchecked, so callers may pass only nodes of a select list.
    const auto* item = static_cast<const TSelectItem*>(node);
    return Value(item->Column()) + Alias(item->AliasName());
}

inline QString Entry(const TParserBaseObject* node) {
    const auto* table = static_cast<const TTablePrimary*>(node);
    // A sub-select takes precedence over the table name. A procedure P with parameter :A and alias
    // X reads "P (:A) as X".
    const QString source = table->SelectExpr() ? Value(table->SelectExpr()) : table->TableName();
    return source + List(table->ProcParamList()) + Alias(table->CorrelationName()) +
           List(table->ColumnList());
}

// with W (X) as (...), ... select ITEMS from ENTRIES
inline QString Tree(const TSelectExpr* expr) {
    QStringList with;
    // The null test sits in the loop condition, so a statement without a with list skips the loop.
    for (int i = 0; expr->WithList() && i < expr->WithList()->Count(); ++i) {
        const auto* item = static_cast<const TWithItem*>(expr->WithList()->Items(i));
        with << item->AliasName() + List(item->DerivedColumnList()) + " as " +
                    Value(item->SelectExpr());
    }
    const TQuerySpec* spec = expr->QuerySpec();
    QStringList items, entries;
    for (int i = 0; spec->SelectList() && i < spec->SelectList()->Count(); ++i)
        items << Item(spec->SelectList()->Items(i));
    for (int i = 0; spec->FromList() && i < spec->FromList()->Count(); ++i)
        entries << Entry(spec->FromList()->Items(i));
    // A null select list prints as "*", and the "with" prefix appears only when there are entries.
    return (with.isEmpty() ? QString() : "with " + with.join(QStringLiteral(", ")) + u' ') +
           "select " + (spec->SelectList() ? items.join(QStringLiteral(", ")) : "*") + " from " +
           entries.join(QStringLiteral(", "));
}

// table|correlation|column|alias, with |* for a column from the expansion of "*".
inline QString Fields(TSelectExpr* expr) {
    QStringList out;
    for (int i = 0; i < expr->SelectedFieldCount(); ++i) {
        const TVexorFieldDesc* f = expr->GetSelectedField(i);
        // A non-fatal check: a filled name is reported as a failure, yet the text is still built
        // and returned.
        EXPECT_TRUE(f->OutputName.isEmpty());
        out << QStringList{f->TableName, f->CorrelationName, f->ColumnName, f->ColumnAlias}.join(
                   u'|') +
                   (f->Star ? QStringLiteral("|*") : QString());
    }
    return out.join(QStringLiteral("; "));
}

// table|correlation
inline QString Tables(TSelectExpr* expr) {
    QStringList out;
    for (int i = 0; i < expr->SelectedTableCount(); ++i) {
        const TVexorTableDesc* t = expr->GetSelectedTable(i);
        EXPECT_TRUE(t->ResolvedName.isEmpty());
        out << t->TableName + u'|' + t->CorrelationName;
    }
    return out.join(QStringLiteral("; "));
}

// output|table|correlation|column
inline QString Params(TSelectExpr* expr) {
    QStringList out;
    for (int i = 0; i < expr->ProcParamCount(); ++i) {
        const TVexorFieldDesc* p = expr->GetProcParam(i);
        out << QStringList{p->OutputName, p->TableName, p->CorrelationName, p->ColumnName}.join(
            u'|');
    }
    return out.join(QStringLiteral("; "));
}

} // namespace treedump
