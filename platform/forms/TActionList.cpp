/*
 * Keeps an action and its list linked from both ends, with SetActionList as the place where both
 * sides change, and runs an action's handler on behalf of a chosen sender.
 */
#include "platform/forms/TActionList.h"

#include "base/asciicase.h"

TAction::TAction(QObject* owner) : QObject(owner) {}

// The list holds plain pointers, so the action has to leave it before it is gone.
TAction::~TAction() {
    SetActionList(nullptr);
}

void TAction::SetActionList(TActionList* list) {
    if (list == list_)
        return;
    // The old list must be left while list_ still points to it.
    if (list_)
        list_->Remove(this);
    list_ = list;
    if (list)
        list->Insert(this);
}

bool TAction::Execute() {
    return ExecuteFor(this);
}

bool TAction::ExecuteFor(QObject* sender) {
    if (!Enabled || !OnExecute)
        return false;
    OnExecute(sender);
    return true;
}

// The actions' list pointers are guarded: they clear themselves.
TActionList::~TActionList() = default;

TAction* TActionList::Actions(int index) const {
    return index >= 0 && index < Count() ? actions_.at(index) : nullptr;
}

TAction* TActionList::FindAction(const QString& name) const {
    for (TAction* action : actions_)
        if (SameTextAscii(action->objectName(), name))
            return action;
    return nullptr;
}
