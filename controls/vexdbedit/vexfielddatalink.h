#pragma once

#include "platform/dataset/TFieldDataLink.h"

// The field link of the framework's edits: the base link plus a notification after the
// fields were rebuilt (the field is found again and the record shown first).
class TVexFieldDataLink : public TFieldDataLink {
public:
    // Raised with Control() as sender.
    TNotifyEvent OnLayoutChange;

protected:
    void LayoutChanged() override {
        TFieldDataLink::LayoutChanged();
        if (OnLayoutChange)
            OnLayoutChange(Control());
    }
};
