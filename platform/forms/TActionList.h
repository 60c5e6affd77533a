#pragma once

#include "base/properties.h"
#include "platform/forms/keycodes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TActionList;

// A named command of a data module: its texts, its short-cut and its handler. It belongs to
// at most one action list; freeing it takes it out of the list.
class TAction : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Category MEMBER Category)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QString Hint MEMBER Hint)
    Q_PROPERTY(int ShortCut READ ShortCutValue WRITE SetShortCutValue)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(TNotifyEvent OnExecute READ onExecute WRITE setOnExecute)

public:
    explicit TAction(QObject* owner = nullptr);
    ~TAction() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    TActionList* ActionList() const { return list_; }
    // Moves the action into that list (out of its former one); null takes it out.
    void SetActionList(TActionList* list);

    // Runs OnExecute with the action as sender: true when it ran (enabled and assigned).
    virtual bool Execute();
    // The same with another sender (the control or menu item that asked for it).
    bool ExecuteFor(QObject* sender);

    QString Category;
    QString Caption;
    QString Hint;
    TShortCut ShortCut = 0;
    bool Enabled = true;
    bool Visible = true;
    TNotifyEvent OnExecute;

private:
    TNotifyEvent onExecute() const { return OnExecute; }
    void setOnExecute(const TNotifyEvent& e) { OnExecute = e; }
    int ShortCutValue() const { return ShortCut; }
    void SetShortCutValue(int value) { ShortCut = TShortCut(value); }

    QPointer<TActionList> list_;
};

// The actions of a data module, in the order they were added. It does not own them.
class TActionList : public QObject {
    Q_OBJECT

public:
    explicit TActionList(QObject* owner = nullptr) : QObject(owner) {}
    ~TActionList() override;

    int Count() const { return static_cast<int>(actions_.size()); }
    // Null out of range.
    TAction* Actions(int index) const;
    int IndexOf(const TAction* action) const { return static_cast<int>(actions_.indexOf(action)); }
    // The action of that name (ASCII case ignored); null when none.
    TAction* FindAction(const QString& name) const;

private:
    friend class TAction;
    void Insert(TAction* action) { actions_.append(action); }
    void Remove(TAction* action) { actions_.removeAll(action); }

    QList<TAction*> actions_;
};
