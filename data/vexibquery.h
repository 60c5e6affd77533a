#pragma once

#include "fbaccess/IBQuery.h"

#include <QString>

#include <memory>

class TRels;

// The framework's read query: loads the data dictionary of its statement once (again after
// the statement changes, or always under LeerSiempre), applies its formats and field order
// at every open, remembers the ORDER BY tail of the statement it first opened, and by
// default ends its read right after opening with a commit that keeps the context.
class TVexIBQuery : public TIBQuery {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(QString Titulo READ Titulo WRITE SetTitulo)
    Q_PROPERTY(bool ComprobarEtiqueta READ ComprobarEtiqueta WRITE SetComprobarEtiqueta)
    Q_PROPERTY(bool CommitAlAbrir READ CommitAlAbrir WRITE SetCommitAlAbrir)
    Q_PROPERTY(TStringList* PrintSQL READ PrintSQL)

public:
    Q_INVOKABLE explicit TVexIBQuery(QObject* owner = nullptr);
    ~TVexIBQuery() override;

    const QString& TableName() const { return tableName_; }
    // A different value is stored and marks the name as set: statement changes keep it.
    void SetTableName(const QString& value);
    const QString& CondicionCampo() const { return condicionCampo_; }
    // Stores the text and runs the after-open step again when open.
    void SetCondicionCampo(const QString& value);
    const QString& Titulo() const { return titulo_; }
    void SetTitulo(const QString& value) { titulo_ = value; }
    bool ComprobarEtiqueta() const { return comprobarEtiqueta_; }
    void SetComprobarEtiqueta(bool on) { comprobarEtiqueta_ = on; }
    bool CommitAlAbrir() const { return commitAlAbrir_; }
    void SetCommitAlAbrir(bool on) { commitAlAbrir_ = on; }
    TStringList* PrintSQL() const;

    bool DicLeido() const { return dicLeido_; }
    // The statement's text after "ORDER BY ", captured at the first open.
    const QString& OrderByText() const { return orderByText_; }
    TRels* Rels() const { return rels_.get(); }

    // The dictionary entry's default filter of the field; empty without one.
    virtual void GetFiltroPorDefecto(const QString& fieldName, QString& filter) const;
    // From any TIBQuery its settings, from a TVexIBQuery also the framework's; other
    // sources raise "Cannot assign a X to a Y.".
    virtual void Assign(const QObject* source);
    const QMetaObject* GetFieldClass(TFieldType type) const override;

protected:
    void InternalOpen() override;
    void DoAfterOpen() override;
    void QueryChanged(QObject* sender) override;

private:
    void TakeCaptions();

    bool dicLeido_ = false;
    bool orderByCaptured_ = false;
    QString orderByText_;
    bool tableNameSet_ = false;
    QString tableName_;
    QString condicionCampo_;
    QString titulo_;
    std::unique_ptr<TRels> rels_;
    bool comprobarEtiqueta_ = false;
    bool commitAlAbrir_ = true;
};
