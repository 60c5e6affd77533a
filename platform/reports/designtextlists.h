#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TfrReport;

// Beside the designer's editors: the fields of every link of the report, the variables and
// the functions by category (built-ins and every registered library). A double-click
// inserts the entry at the cursor of the editor that last had the focus.
class TDesignTextLists : public QWidget {
    Q_OBJECT

public:
    explicit TDesignTextLists(const TfrReport& report, QWidget* parent = nullptr);

    // The editors the lists insert into; the first is the target until another gets focus.
    void AddTarget(QPlainTextEdit* editor);
    void AddTarget(QLineEdit* editor);

    QTreeWidget* Fields() const { return fields_; }
    QListWidget* Variables() const { return variables_; }
    QTreeWidget* Functions() const { return functions_; }

    // Inserts the text at the target's cursor; a function's syntax goes inside brackets
    // when the cursor is outside any "[...]".
    void Insert(const QString& text, bool function);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillFields(const TfrReport& report);
    void FillFunctions();
    void OnFieldActivated(QTreeWidgetItem* item);
    void OnFunctionActivated(QTreeWidgetItem* item);

    QTreeWidget* fields_;
    QListWidget* variables_;
    QTreeWidget* functions_;
    QPointer<QWidget> target_;
};
