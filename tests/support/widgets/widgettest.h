#pragma once

#include "platform/forms/TApplication.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// Shows a top-level widget and waits until its window is active, so that keys sent with
// QTest reach it. False when it never became active.
[[nodiscard]] bool ShowActive(QWidget* window);

// While it lives, errors handed to the application's exception hook and texts given to
// ShowMessage are collected instead of shown, so nothing modal blocks a headless test.
class CaughtErrors {
public:
    CaughtErrors();
    ~CaughtErrors();
    CaughtErrors(const CaughtErrors&) = delete;
    CaughtErrors& operator=(const CaughtErrors&) = delete;

    const QStringList& Errors() const { return errors_; }
    const QStringList& Messages() const { return messages_; }

private:
    TApplication::TExceptionEvent previousException_;
    TApplication::TShowMessageEvent previousMessage_;
    QStringList errors_;
    QStringList messages_;
};
