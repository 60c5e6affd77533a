#pragma once

#include "shell/unitformcablindet.h"

class QPlainTextEdit;

// The developer's SQL console: the text typed is a statement, a "G:"/"T:" command or the name
// of a table, view or procedure; it opens the window that shows it or, after confirmation,
// runs it in the window's transaction.
class TFormConsultaSQL : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormConsultaSQL(QWidget* owner = nullptr);
    ~TFormConsultaSQL() override;

    QPlainTextEdit* MemoSql;

    void FormCreate() override;
    void BtnAceptarClick(QObject* Sender);
};
