#pragma once

#include "base/stringlist.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include <ibase.h>

class TIBDatabase;

// Facts about an attached database from the client's database-information call: dialect,
// page size, allocated pages and the users attached. Database must be set and connected
// before any request.
class TIBDatabaseInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase* Database READ Database WRITE SetDatabase)

public:
    // Loads the client library; a missing client raises here.
    explicit TIBDatabaseInfo(QObject* owner = nullptr);
    ~TIBDatabaseInfo() override;

    TIBDatabase* Database() const { return database_; }
    void SetDatabase(TIBDatabase* database) { database_ = database; }

    int GetPageSize();
    int GetAllocation();
    // 1 when the server does not answer the dialect item.
    int DBSQLDialect();
    // One line per attachment; the list belongs to the component and is refilled on
    // every call.
    TStringList* GetUserNames();

    ISC_STATUS Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError);

private:
    QByteArray Request(char item, int bufferSize);
    int IntegerItem(char item);

    QPointer<TIBDatabase> database_;
    std::unique_ptr<TStringList> userNames_;
};
