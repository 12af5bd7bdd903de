-- Cluster-wide roles of the plant (run by ./run with -v login=...; the password
-- comes from the environment so that it never shows on a command line).
-- ZANTO_USER holds every privilege on the plant's objects. Logins are NOINHERIT
-- members: they read nothing until the session enables the role with SET ROLE,
-- which is what the module does first at every connect.
\getenv password R08_NEW_LOGIN_PASSWORD
SELECT 'CREATE ROLE zanto_user NOLOGIN'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zanto_user')
\gexec
SELECT format('CREATE ROLE %I LOGIN NOINHERIT', :'login')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'login')
\gexec
SELECT format('ALTER ROLE %I LOGIN NOINHERIT PASSWORD %L', :'login', :'password')
\gexec
SELECT format('GRANT zanto_user TO %I', :'login')
\gexec
