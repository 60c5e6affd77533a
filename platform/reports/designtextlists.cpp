/*
 * Shows the report's data fields, variables and functions in three lists and puts the
 * double-clicked entry into a text editor. The lists are filled once, in the constructor. Editors
 * are registered with AddTarget, and eventFilter notes in target_ which of them had the focus
 * last. Each list builds its text and hands it to Insert, which writes at that editor's cursor.
 */
#include "platform/reports/designtextlists.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/designchecks.h"
#include "platform/reports/functions.h"
#include "platform/reports/report.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

// The field names of a link's dataset: its fields, else its field definitions.
QStringList FieldNames(const TfrDBDataSet& link) {
    QStringList names;
    // A link without a data source or dataset yields no names.
    TDataSet* dataSet = link.DataSource() ? link.DataSource()->DataSet() : nullptr;
    if (!dataSet)
        return names;
    for (int i = 0; i < dataSet->Fields().Count(); ++i)
        names << dataSet->Fields()[i]->FieldName();
    // The definitions serve only when there is not a single field; the two are never mixed.
    if (names.isEmpty())
        for (int i = 0; i < dataSet->FieldDefs().Count(); ++i)
            names << dataSet->FieldDefs()[i]->Name();
    return names;
}

QTreeWidget* NewTree(const QStringList& headers) {
    auto* tree = new QTreeWidget();
    tree->setHeaderLabels(headers);
    tree->setRootIsDecorated(true);
    tree->header()->setStretchLastSection(true);
    return tree;
}

} // namespace

TDesignTextLists::TDesignTextLists(const TfrReport& report, QWidget* parent)
    : QWidget(parent), fields_(NewTree({QStringLiteral("Campos")})), variables_(new QListWidget()),
      functions_(NewTree({QStringLiteral("Funciones"), QStringLiteral("Descripción")})) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The lists were created without a parent; adding them to the layout makes them children of
    // this widget, which then deletes them.
    layout->addWidget(fields_, 2);
    layout->addWidget(variables_, 1);
    layout->addWidget(functions_, 4);
    variables_->addItems({QStringLiteral("PAGE#"), QStringLiteral("TOTALPAGES"),
                          QStringLiteral("LINE#"), QStringLiteral("DATE"), QStringLiteral("TIME")});
    FillFields(report);
    FillFunctions();
    connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Guard(this, [this, item] { OnFieldActivated(item); });
    });
    connect(variables_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Guard(this, [this, item] { Insert('[' + item->text() + ']', false); });
    });
    connect(functions_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Guard(this, [this, item] { OnFunctionActivated(item); });
    });
}

void TDesignTextLists::FillFields(const TfrReport& report) {
    // Datasets are looked for among the direct children of the report's parent, beside the report
    // itself. A report without a parent leaves the list empty.
    if (!report.parent())
        return;
    for (QObject* child : report.parent()->children()) {
        const auto* link = qobject_cast<TfrDBDataSet*>(child);
        if (!link)
            continue;
        // An item adds itself to the tree or item passed to it, which then owns it. The object
        // name is more than a caption: OnFieldActivated uses it as the first part of the inserted
        // text.
        auto* top = new QTreeWidgetItem(fields_, {link->objectName()});
        for (const QString& field : FieldNames(*link))
            new QTreeWidgetItem(top, {field});
    }
    fields_->expandAll();
}

void TDesignTextLists::FillFunctions() {
    const auto categories = ReportFunctionsByCategory();
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        auto* top = new QTreeWidgetItem(functions_, {CategoryCaption(it.key())});
        for (const TFunctionDescription& function : it.value()) {
            // The description is split at its first slash into the text to insert and its
            // explanation. Without a slash the index is -1, for which left returns the whole text,
            // and the second column stays empty.
            const qsizetype slash = function.Description.indexOf('/');
            new QTreeWidgetItem(top, {function.Description.left(slash),
                                      slash < 0 ? QString() : function.Description.mid(slash + 1)});
        }
    }
    // Expanded first, because rows in closed branches do not count for the column's width.
    functions_->expandAll();
    functions_->resizeColumnToContents(0);
}

void TDesignTextLists::OnFieldActivated(QTreeWidgetItem* item) {
    // A row without a parent is the dataset itself and inserts nothing. Both names go into one arg
    // call, so a "%2" inside the first is not replaced.
    if (item->parent())
        Insert(QStringLiteral("[%1.%2]").arg(item->parent()->text(0), item->text(0)), false);
}

void TDesignTextLists::OnFunctionActivated(QTreeWidgetItem* item) {
    // Category rows have no parent and insert nothing.
    if (item->parent())
        Insert(item->text(0), true);
}

void TDesignTextLists::AddTarget(QPlainTextEdit* editor) {
    editor->installEventFilter(this);
    // The first editor registered is the target until another gets the focus, so a double click
    // works from the start.
    if (!target_)
        target_ = editor;
}

void TDesignTextLists::AddTarget(QLineEdit* editor) {
    editor->installEventFilter(this);
    if (!target_)
        target_ = editor;
}

bool TDesignTextLists::eventFilter(QObject* watched, QEvent* event) {
    // Only gaining the focus counts. The click on a list takes the focus from the editor, which
    // must still be remembered then.
    if (event->type() == QEvent::FocusIn)
        target_ = qobject_cast<QWidget*>(watched);
    return QWidget::eventFilter(watched, event);
}

// Fields and variables arrive with their brackets; a function gets them here unless the cursor
// already stands inside a bracketed expression, so that functions can be combined in one. Only the
// cursor's own line, up to the cursor, is examined. Without a target nothing happens.
void TDesignTextLists::Insert(const QString& text, bool function) {
    if (auto* editor = qobject_cast<QPlainTextEdit*>(target_)) {
        QTextCursor cursor = editor->textCursor();
        const QString before = cursor.block().text().left(cursor.positionInBlock());
        cursor.insertText(function && !InsideBrackets(before, before.size()) ? '[' + text + ']'
                                                                             : text);
        // textCursor returned a copy, so the editor must be given the moved cursor back. With the
        // focus returned as well, the user can type on after the inserted text.
        editor->setTextCursor(cursor);
        editor->setFocus();
    } else if (auto* line = qobject_cast<QLineEdit*>(target_)) {
        const QString before = line->text().left(line->cursorPosition());
        line->insert(function && !InsideBrackets(before, before.size()) ? '[' + text + ']' : text);
        line->setFocus();
    }
}
