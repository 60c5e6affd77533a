#pragma once

#include "base/stringlist.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class TVexComando;
class TVexDB;
class TVexFormMenu;
class TVexQuery;

// The commands and window menus of one company database, loaded once. Each look-up list
// keeps an index beside it (the last line of a key wins), since every menu row asks for
// its command.
class TVexAppMenus : public QObject {
    Q_OBJECT

public:
    using TComandoEvent = std::function<void(QObject* Sender, const QString& Texto)>;

    // Create: loads the commands of the connection's application (and those of none) and
    // the menus of Z_GET_MENUS. The application argument is not used: the connection's
    // row in Z_CONEXION says it. Database errors propagate.
    TVexAppMenus(TVexDB* db, const QString& aplicacion);
    // An empty catalogue, filled by the caller.
    TVexAppMenus();
    ~TVexAppMenus() override;

    // Window code (upper case) -> menu as loaded.
    const TStringList& MenusPorCodigo() const { return menusPorCodigo_; }
    // Window name (upper case) -> combined menu.
    const TStringList& MenusPorVentana() const { return menusPorVentana_; }
    // Identifier -> command.
    const TStringList& Comandos() const { return comandos_; }
    // Window code + "=" + class name.
    const TStringList& ClasesPorCodigo() const { return clasesPorCodigo_; }

    TComandoEvent OnComando;
    // Bind controls to items and show short-cuts.
    bool UsarAtajos = false;

    // The click of the menu items the catalogue creates.
    void MenuItemClick(QObject* sender);
    TVexFormMenu* GetFormMenu(const QString& codigo) const;
    TVexFormMenu* GetMenuVentana(const QString& nombre) const;
    TVexComando* GetComando(int id) const;

    // The lists take ownership.
    void AddComando(TVexComando* comando);
    void AddFormMenu(const QString& codigo, TVexFormMenu* menu);
    void AddMenuVentana(const QString& nombre, TVexFormMenu* menu);
    void AddClasePorCodigo(const QString& codigo, const QString& clase);

private:
    void Load(TVexDB* db);
    void LoadComandos(TVexQuery* query);
    void LoadMenus(TVexQuery* query);

    TStringList menusPorCodigo_;
    TStringList menusPorVentana_;
    TStringList comandos_;
    TStringList clasesPorCodigo_;
    QHash<QString, TVexFormMenu*> porCodigo_;
    QHash<QString, TVexFormMenu*> porVentana_;
    QHash<int, TVexComando*> porId_;
};
