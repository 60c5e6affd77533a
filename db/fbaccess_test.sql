/* Tables the Firebird access layer's tests read and write. UTF-8 text, run on a UTF8
   connection like the other scripts. */

CREATE TABLE FBA_TEXT (
    ID INTEGER NOT NULL PRIMARY KEY,
    TXT VARCHAR(40)
);

CREATE TABLE FBA_BLOB (
    ID INTEGER NOT NULL PRIMARY KEY,
    B BLOB SUB_TYPE 0
);

CREATE TABLE FBA_ROWS (
    ID INTEGER NOT NULL PRIMARY KEY
);

CREATE ROLE FBA_ROLE;
GRANT FBA_ROLE TO SYSDBA;

COMMIT;
