CREATE TABLE record_checks (
    uuid text NOT NULL,
    step_position integer NOT NULL,
    "position" integer NOT NULL,
    step text NOT NULL,
    measurement text NOT NULL,
    passed integer NOT NULL,
    value double precision,
    low double precision,
    high double precision,
    unit text NOT NULL
);
CREATE TABLE records (
    uuid text NOT NULL,
    unit text NOT NULL,
    address integer NOT NULL,
    version text NOT NULL,
    procedure text NOT NULL,
    outcome text NOT NULL,
    messages text NOT NULL,
    started_utc timestamp with time zone NOT NULL,
    ended_utc timestamp with time zone,
    duration_ms bigint,
    station text NOT NULL,
    login text NOT NULL,
    program_version text NOT NULL,
    port_device text NOT NULL,
    port_adapter text NOT NULL,
    baud bigint NOT NULL,
    file_name text,
    file_size bigint,
    file_sha256 text,
    retried_blocks integer NOT NULL,
    file_whole_size bigint,
    plan_name text,
    plan_revision text,
    plan_sha256 text,
    plan_steps text,
    slot_name text,
    slot_index bigint
);
CREATE TABLE schema_version (
    version integer NOT NULL
);
INSERT INTO record_checks VALUES ('5c4e0000-0000-4000-8000-000000000007', 0, 0, 'keys', '', 0, NULL, NULL, NULL, '');
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000001', 'U1', 3, 'V3.12', 'program', 'passed', '[]', '2026-12-16 08:00:00.000017+00', '2026-12-16 08:00:00.812017+00', 812, 'A', 'tester', '10.0', '/dev/pts/3', '', 57600, 'v3.12.qtn', 65536, '1111111111111111111111111111111111111111111111111111111111111111', 0, 65536, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000002', 'U1', 3, 'V3.12', 'nvram-test', 'failed', '[]', '2026-12-16 08:01:00.000017+00', '2026-12-16 08:01:00.812017+00', 812, 'A', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 'jig 1', 1);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000003', 'U1', 3, 'V3.12', 'nvram-test', 'passed', '[]', '2026-12-16 08:02:00.000017+00', '2026-12-16 08:02:00.812017+00', 812, 'B', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 'jig 2', 1);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000004', 'U2', 3, 'V3.12', 'nvram-test', 'stopped', '[]', '2026-12-16 08:03:00.000017+00', '2026-12-16 08:03:00.812017+00', 812, 'A', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 'jig 1', 1);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000005', 'U2', 3, 'V3.12', 'nvram-test', 'passed', '[]', '2026-12-16 08:04:00.000017+00', '2026-12-16 08:04:00.812017+00', 812, 'A', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, 'jig 1', 1);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000006', '', 3, 'V3.12', 'nvram-test', 'failed', '[]', '2026-12-16 08:05:00.000017+00', '2026-12-16 08:05:00.812017+00', 812, 'B', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000007', 'U3', 3, 'V3.12', 'plan', 'failed', '[]', '2026-12-16 08:06:00.000017+00', '2026-12-16 08:06:00.812017+00', 812, 'B', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, 'P', '1', 'cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc', '[{"step":"keys","index":1,"kind":"keys","ran":true,"result":"failed","ms":100,"attempts":[{"attempt":1,"result":"failed","message":"","ms":100,"measurements":[]}]}]', 'jig 2', 1);
INSERT INTO records VALUES ('5c4e0000-0000-4000-8000-000000000008', 'U3', 3, 'V3.12', 'plan', 'interrupted', '[]', '2026-12-16 08:07:00.000017+00', NULL, NULL, 'B', 'tester', '10.0', '/dev/pts/3', '', 57600, NULL, NULL, NULL, 0, NULL, 'P', '1', 'cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc', '[]', 'jig 2', 1);
INSERT INTO schema_version VALUES (5);
ALTER TABLE ONLY record_checks
    ADD CONSTRAINT record_checks_pkey PRIMARY KEY (uuid, step_position, "position");
ALTER TABLE ONLY records
    ADD CONSTRAINT records_pkey PRIMARY KEY (uuid);
CREATE INDEX record_values ON record_checks USING btree (step, measurement, unit, low, high, value, "position") WHERE (("position" > 0) AND (value IS NOT NULL));
CREATE INDEX records_by_address ON records USING btree (address, started_utc);
CREATE INDEX records_by_slot ON records USING btree (slot_name, started_utc);
CREATE INDEX records_by_started ON records USING btree (started_utc);
CREATE INDEX records_by_unit ON records USING btree (unit, started_utc);
CREATE INDEX records_for_yield ON records USING btree (unit, plan_name, procedure, started_utc, outcome, ended_utc, duration_ms, station, slot_name, file_sha256, uuid);
