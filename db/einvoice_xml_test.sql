/* GenerarXML's tests (after einvoice.sql): the XML procedure gives three rows, the last one
   showing the version and the test address it got (none for NULL); document 'ERROR' fails
   after the first row. */
SET TERM ^ ;
ALTER PROCEDURE KUZ_XML_GEN_FICHERO_DOC (P_NRO_DOC VARCHAR(20), P_VERSION VARCHAR(10),
    P_CORREO_E_DEST VARCHAR(100))
RETURNS (S_TEXTO VARCHAR(6100))
AS
BEGIN
    S_TEXTO = 't1'; SUSPEND;
    IF (P_NRO_DOC = 'ERROR') THEN
        EXCEPTION E_KUZ 'XML roto';
    S_TEXTO = 't2'; SUSPEND;
    S_TEXTO = 't3 ' || P_VERSION ||
        IIF(P_CORREO_E_DEST IS NULL, '', ' [' || P_CORREO_E_DEST || ']');
    SUSPEND;
END^
SET TERM ; ^
COMMIT;
