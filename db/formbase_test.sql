/* The table the window tests edit. One name holds braces, as a company name may. */

CREATE TABLE FB_PRUEBA (
    ID INTEGER NOT NULL PRIMARY KEY,
    NOMBRE VARCHAR(40) NOT NULL,
    NOTA VARCHAR(40)
);

INSERT INTO FB_PRUEBA VALUES (1, 'Primero', 'uno');
INSERT INTO FB_PRUEBA VALUES (2, 'Llaves {A}{1}', NULL);
