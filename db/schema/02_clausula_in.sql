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

-- A session on a read-only server (a hot standby) can write no rows: there the
-- module keeps its lists in the session setting zanto.clausula_in_lista, a JSON
-- array of rows {chave, numero, data, caracter}, already converted to the
-- table's column types (so they read back as the table would give them).
-- Not inlined, so the planner counts on one row and the report's statements
-- keep their plans on a primary, where the setting stays empty.
CREATE FUNCTION zanto.clausula_in_lista()
  RETURNS TABLE (chave INTEGER, numero NUMERIC, data TIMESTAMP, caracter VARCHAR)
  LANGUAGE sql STABLE ROWS 1
  SET search_path = pg_catalog
AS $$
  SELECT r.chave, r.numero, r.data, r.caracter
    FROM jsonb_array_elements(COALESCE(NULLIF(current_setting('zanto.clausula_in_lista', true), ''), '[]')::jsonb)
         WITH ORDINALITY AS l(linha, ordem)
         CROSS JOIN LATERAL jsonb_to_record(l.linha)
           AS r(chave INTEGER, numero NUMERIC, data TIMESTAMP(0), caracter VARCHAR(4000))
   ORDER BY l.ordem
$$;

-- Adds rows to the session's list: a JSON array of objects with the keys chave
-- and one of numero, data (an instant) or caracter. Each value becomes its column's
-- type as an insert into the table makes it (a date in the session's time zone,
-- to the second; an over-long text fails with the same error).
CREATE FUNCTION zanto.acrescenta_clausula_in_lista(p_linhas JSONB) RETURNS void
  LANGUAGE sql VOLATILE
  SET search_path = pg_catalog
AS $$
  SELECT set_config('zanto.clausula_in_lista',
           (COALESCE(NULLIF(current_setting('zanto.clausula_in_lista', true), ''), '[]')::jsonb
            || COALESCE((SELECT jsonb_agg(jsonb_build_object('chave', r.chave, 'numero', r.numero,
                                                             'data', CAST(r.data AS TIMESTAMP(0)),
                                                             'caracter', r.caracter) ORDER BY r.ordem)
                           FROM ROWS FROM (jsonb_to_recordset(p_linhas)
                                             AS (chave INTEGER, numero NUMERIC, data TIMESTAMPTZ,
                                                 caracter VARCHAR(4000)))
                                WITH ORDINALITY AS r(chave, numero, data, caracter, ordem)),
                        '[]'))::text,
           false)
$$;

-- Removes every row of the key from the session's list.
CREATE FUNCTION zanto.apaga_clausula_in_lista(p_chave INTEGER) RETURNS void
  LANGUAGE sql VOLATILE
  SET search_path = pg_catalog
AS $$
  SELECT set_config('zanto.clausula_in_lista',
           COALESCE((SELECT jsonb_agg(l.linha ORDER BY l.ordem)
                       FROM jsonb_array_elements(COALESCE(NULLIF(current_setting('zanto.clausula_in_lista', true),
                                                                 ''), '[]')::jsonb)
                            WITH ORDINALITY AS l(linha, ordem)
                      WHERE (l.linha ->> 'chave')::integer IS DISTINCT FROM p_chave),
                    '[]')::text,
           false)
$$;

-- The rows this session wrote into the table. A security barrier: the session
-- filter runs before any condition of the caller's, so no function in a query can
-- look at another session's rows (a barrier of its own, since a union's branches
-- take the caller's conditions).
CREATE VIEW zanto.clausula_in_da_sessao WITH (security_barrier = true) AS
  SELECT chave, numero, data, caracter
    FROM zanto.clausula_in_sessao
   WHERE sessao_pid = pg_backend_pid()
     AND sessao_inicio = zanto.inicio_sessao();

-- The session's rows: those it wrote into the table, then those of its list.
CREATE VIEW zanto.clausula_in WITH (security_barrier = true) AS
  SELECT chave, numero, data, caracter
    FROM zanto.clausula_in_da_sessao
  UNION ALL
  SELECT chave, numero, CAST(data AS TIMESTAMP(0)), CAST(caracter AS VARCHAR(4000))
    FROM zanto.clausula_in_lista();

-- Writes through the view reach the session's own rows of the table. A deleted
-- view row takes the table rows equal to it, matched by a digest of the values
-- (NULLs equal). The digest is never inlined and costly to the planner, which then
-- hashes it once per row rather than comparing every pair of a long list.
CREATE FUNCTION zanto.clausula_in_valor(p_numero NUMERIC, p_data TIMESTAMP, p_caracter VARCHAR) RETURNS TEXT
  LANGUAGE sql IMMUTABLE PARALLEL SAFE COST 10000
  SET search_path = pg_catalog
AS $$
  SELECT md5(COALESCE('n' || p_numero::text, '-') || COALESCE('d' || EXTRACT(epoch FROM p_data)::text, '-')
             || COALESCE('c' || p_caracter, '-'))
$$;

CREATE RULE clausula_in_insercao AS ON INSERT TO zanto.clausula_in DO INSTEAD
  INSERT INTO zanto.clausula_in_sessao (chave, numero, data, caracter)
  VALUES (NEW.chave, NEW.numero, NEW.data, NEW.caracter);

CREATE RULE clausula_in_exclusao AS ON DELETE TO zanto.clausula_in DO INSTEAD
  DELETE FROM zanto.clausula_in_sessao s
   WHERE s.sessao_pid = pg_backend_pid()
     AND s.sessao_inicio = zanto.inicio_sessao()
     AND s.chave = OLD.chave
     AND zanto.clausula_in_valor(s.numero, s.data, s.caracter) = zanto.clausula_in_valor(OLD.numero, OLD.data, OLD.caracter);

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
