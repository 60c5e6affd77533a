#pragma once

#include <QString>

// Establishes the database credentials, which it may change, testing the connection:
// asks with a dialog until the connection succeeds (true) or the user cancels (false).
// Forzar shows the dialog even with complete credentials. SoloLectura holds the edits
// that stay read-only: 1 the connection, 2 the user, 4 the role, 8 the password.
bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo, QString& Contrasena,
                      bool Forzar, int SoloLectura);
