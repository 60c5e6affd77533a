#pragma once

#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"
#include "tests/support/lockservice_at.h"

#include <QTemporaryDir>

#include <memory>

// A start-up object over folders of a temporary folder, set as the program's InitApp while
// it lives; its options file is IniFileName.
class TestStartUp {
public:
    TestStartUp();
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
