/* Tables of the host database that the framework reads and writes.

   UTF-8 text. Run it on a connection whose character set is UTF8 (isql-fb -ch UTF8, as the
   test databases do): the database's default character set is WIN1252 and the server
   converts. A SET NAMES here would come too late: isql applies it to the next connection
   only. */

CREATE TABLE EMPRESA (
    CODIGO INTEGER NOT NULL PRIMARY KEY,
    NOMBRE VARCHAR(60)
);

INSERT INTO EMPRESA (CODIGO, NOMBRE) VALUES (1, 'Cañas y Tapas de Málaga, S.L.');

COMMIT;
