-- ZANTO.CLAUSULA_IN: the module's IN-list scratch rows.
--
-- Many desktop clients share the database, and the module writes, reads and
-- deletes by key alone. Every row is therefore stamped with the database
-- session that wrote it, identified by the server's own (backend pid, backend
-- start time): a reused pid has another start time, and neither value can be
-- set by the client. ZANTO.CLAUSULA_IN is a view that shows, and lets the
-- session insert and delete, only its own rows; the stamped table itself is
-- not granted to anyone. Rows of sessions that have ended are invisible to
-- every later session and are swept the first time a new session writes.

CREATE TABLE zanto.clausula_in_sessao (
  sessao_pid    INTEGER NOT NULL DEFAULT pg_backend_pid(),
  sessao_inicio TIMESTAMPTZ NOT NULL,
  chave         INTEGER NOT NULL,
  numero        NUMERIC,
  data          TIMESTAMP(0),
  caracter      VARCHAR(4000)
);
CREATE INDEX clausula_in_sessao_chave ON zanto.clausula_in_sessao (sessao_pid, sessao_inicio, chave);

-- Start time of the current database session. Runs as the owner: after SET ROLE
-- the statistics views hide the session's own start time from the enabled role.
CREATE FUNCTION zanto.inicio_sessao() RETURNS TIMESTAMPTZ
  LANGUAGE sql STABLE SECURITY DEFINER
  SET search_path = pg_catalog
AS $$ SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid() $$;

ALTER TABLE zanto.clausula_in_sessao ALTER COLUMN sessao_inicio SET DEFAULT zanto.inicio_sessao();

-- A security barrier: the session filter runs before any condition of the caller's,
-- so no function in a query can look at another session's rows.
CREATE VIEW zanto.clausula_in WITH (security_barrier = true) AS
  SELECT chave, numero, data, caracter
    FROM zanto.clausula_in_sessao
   WHERE sessao_pid = pg_backend_pid()
     AND sessao_inicio = zanto.inicio_sessao();

-- Once per session, before its first write: remove the rows of ended sessions.
-- Runs as the owner, who may see the start times of every session.
CREATE FUNCTION zanto.varre_clausula_in() RETURNS TRIGGER
  LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog
AS $$
BEGIN
  IF current_setting('zanto.clausula_in_varrida', true) IS DISTINCT FROM 'S' THEN
    -- The statistics snapshot may be as old as the transaction; sessions that
    -- connected since must count as alive.
    PERFORM pg_stat_clear_snapshot();
    DELETE FROM zanto.clausula_in_sessao s
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE a.pid = s.sessao_pid AND a.backend_start = s.sessao_inicio);
    PERFORM set_config('zanto.clausula_in_varrida', 'S', false);
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER clausula_in_varredura
  BEFORE INSERT ON zanto.clausula_in_sessao
  FOR EACH STATEMENT EXECUTE FUNCTION zanto.varre_clausula_in();
