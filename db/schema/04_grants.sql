-- Privileges: everything through the role ZANTO_USER, nothing to PUBLIC.
-- The session-stamped scratch table is reached only through its view.
DO $$
DECLARE s text;
BEGIN
  FOREACH s IN ARRAY ARRAY['zanto', 'zanto_fis', 'zanto_pcp', 'zanto_mat', 'zanto_pec'] LOOP
    EXECUTE format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO zanto_user', s);
    EXECUTE format('REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA %I FROM PUBLIC', s);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO zanto_user', s);
    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO zanto_user', s);
  END LOOP;
END $$;

REVOKE ALL ON zanto.clausula_in_sessao, zanto.clausula_in_da_sessao FROM zanto_user;
GRANT SELECT, INSERT, DELETE ON zanto.clausula_in TO zanto_user;
REVOKE EXECUTE ON FUNCTION zanto.varre_clausula_in() FROM zanto_user;

-- No temporary objects: a login has no place of its own to define functions in.
DO $$ BEGIN EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); END $$;
