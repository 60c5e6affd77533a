/* The table the window tests edit. One name holds braces, as a company name may. */

CREATE TABLE FB_PRUEBA (
    ID INTEGER NOT NULL PRIMARY KEY,
    NOMBRE VARCHAR(40) NOT NULL,
    NOTA VARCHAR(40)
);

INSERT INTO FB_PRUEBA VALUES (1, 'Primero', 'uno');
INSERT INTO FB_PRUEBA VALUES (2, 'Llaves {A}{1}', NULL);

/* Lines of FB_PRUEBA rows, for the refresh and post requests of the framework form. */

CREATE TABLE FB_LINEAS (
    ID INTEGER NOT NULL PRIMARY KEY,
    ID_CAB INTEGER,
    TEXTO VARCHAR(40)
);

INSERT INTO FB_LINEAS VALUES (1, 1, 'Línea uno');
INSERT INTO FB_LINEAS VALUES (2, 1, 'Línea dos');
