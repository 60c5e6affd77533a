#pragma once

#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"
#include "tests/support/lockservice_at.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

// A start-up object over folders of a temporary folder, set as the program's InitApp while
// it lives; its options file is IniFileName. Its program file carries the version given
// (AppVersion), or none.
class TestStartUp {
public:
    explicit TestStartUp(const QByteArray& version = {});
    ~TestStartUp();
    TestStartUp(const TestStartUp&) = delete;
    TestStartUp& operator=(const TestStartUp&) = delete;

    TInitAppBase* App() const { return app_.get(); }
    QString IniFileName() const { return app_->IniFileName(); }
    QByteArray ReadIni() const;

private:
    QTemporaryDir dir_;
    LockServiceAt closed_;
    std::unique_ptr<TInitAppBase> app_;
};
