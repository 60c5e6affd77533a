/* Variant of the data-module tests: every connection's Z_CONEXION row is written on
   connect with the application code, as a customer database without the program's code
   does. */
SET TERM ^ ;
CREATE TRIGGER DM_AL_CONECTAR ACTIVE ON CONNECT POSITION 0
AS
BEGIN
    UPDATE OR INSERT INTO Z_CONEXION (ID_CONEXION, COD_APLICACION)
        VALUES (CURRENT_CONNECTION, 'KUZ') MATCHING (ID_CONEXION);
END^
SET TERM ; ^

COMMIT;
