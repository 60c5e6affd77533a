/* Facts for the connection object's tests: a company row, applied update scripts, the
   grant setting and the point-of-sale flags. Run after framework.sql. */
UPDATE EMPRESA SET CLAVE_INSTALACION = 'INST01', CLAVE_INSTALACION_GRUPO = 'GRP01',
    NOMBRE_CORTO = 'Cañas';

INSERT INTO Z_CONTROL_VERSION (NOMBRE) VALUES ('0045_clientes.sql');
INSERT INTO Z_CONTROL_VERSION (NOMBRE) VALUES ('0123_alta.sql');
INSERT INTO Z_CONTROL_VERSION (NOMBRE) VALUES ('0100_tarifas.sql');

INSERT INTO Z_DATABASE (SC_EJEC_PROC_GRANTS_INMEDIATO, SC_EJEC_PROC_GRANTS_FINAL)
    VALUES ('N', 'S');

INSERT INTO TPV_DATOS_EMPRESA (SINC_CLIENTE, SINC_SERVIDOR, ES_TPV) VALUES ('S', 'N', 'S');

COMMIT;
