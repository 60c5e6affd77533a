#pragma once

#include <QList>
#include <QObject>

class QWidget;
class TForm;

// The live forms of the program, most recently activated first; a new form joins at the
// end. One instance, reached through Screen().
class TScreen : public QObject {
    Q_OBJECT

public:
    const QList<TForm*>& Forms() const { return forms_; }
    int FormCount() const { return int(forms_.size()); }
    // The form of the active window; null when no form is active.
    TForm* ActiveForm() const;
    // The active form's ActiveControl; null without an active form.
    QWidget* ActiveControl() const;

private:
    friend class TForm;
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void FormActivated(TForm* form);

    QList<TForm*> forms_;
};

TScreen* Screen();
