-- Wireshark dissector for the line of VOLMAR50: request and reply frames of
-- QTN data terminals as volmar50 and volmar50-cli capture them (pcapng, link
-- type LINKTYPE_USER5 with the capture header below). Installed for every
-- user in Wireshark's global Lua plugin folder; for one run:
--   wireshark -X lua_script:volmar50.lua capture.pcapng
-- Wireshark loads the global plugins first, then the user's own, then the
-- scripts named with -X lua_script, so the copy loaded last is the one named
-- most closely: it dissects, in place of the one before it, and says so.
--
-- Capture header (10 bytes) ahead of the bytes as they went over the wire:
--   version 1, header length, kind (0 request, 1 reply as read, 2 left over,
--   3 auxiliary out, 4 auxiliary in), direction (0 sent, 1 read), port (0 the
--   terminals' line, 1 auxiliary), attempt, address and command of the
--   exchange, the console's verdict on a reply, reserved.
--
-- Replies are judged and their records decoded as the console does it, so
-- each record reads as the console's line monitor shows it. Nothing here
-- raises an error on a short or garbled frame: it is marked malformed.

-- A protocol is registered once: a second Proto() of the same name is an
-- error. A copy loaded after another takes over the protocol the first one
-- registered (its fields and its dissector replace the earlier ones).
local this_file = (debug.getinfo(1, "S").source:gsub("^@", ""))
local earlier = rawget(_G, "volmar50_dissector")
local volmar
if earlier then
  volmar = earlier.proto
  io.stderr:write(string.format("volmar50.lua: dissecting with %s in place of %s\n", this_file,
    earlier.file))
else
  volmar = Proto("volmar", "VOLMAR terminal protocol")
end
rawset(_G, "volmar50_dissector", { proto = volmar, file = this_file })

local band, bor, bxor, rshift, lshift = bit32.band, bit32.bor, bit32.bxor, bit32.rshift, bit32.lshift

local START_BYTE = 0xAA
local FLAG_RECORDS = 0x80
local FLAG_MOTOR = 0x40
local REPLY_AREA = 128
local REQUEST_BUFFER = 65536

local kinds = { [0] = "request", [1] = "reply", [2] = "left over, thrown away",
  [3] = "auxiliary port out", [4] = "auxiliary port in" }
local directions = { [0] = "sent by the console", [1] = "read by the console" }
local ports = { [0] = "terminals' line", [1] = "auxiliary port" }
local verdicts = { [0] = "accepted", [1] = "rejected: no reply", [2] = "rejected: no start byte",
  [3] = "rejected: fewer than five bytes", [4] = "rejected: bad CRC" }
local ACCEPTED, NO_REPLY, NO_START_BYTE, TOO_SHORT, BAD_CRC = 0, 1, 2, 3, 4

local commands = {
  [3] = "firmware block", [6] = "end programming", [9] = "enter programming",
  [10] = "set clock", [12] = "display text", [17] = "memory block write", [25] = "mode",
  [51] = "outputs", [54] = "confirm key", [57] = "query", [60] = "counter presets",
  [67] = "display from EEPROM", [70] = "poll", [85] = "RS232 data", [89] = "second poll",
  [99] = "version query", [108] = "NVRAM", [115] = "EEPROM print", [122] = "parameter block",
}

-- The terminal's own status texts.
local statuses = { [0] = "Tamam", [1] = "Setup Modu", [2] = "Parametre Hatası",
  [3] = "EEPROM Yazma Hatası", [4] = "Tanımsız Komut", [5] = "Gerçeklenemez İstek",
  [6] = "Kalibrasyon Hatası", [7] = "NVRAM Yazma Hatası" }
for code = 8, 15 do statuses[code] = "ACK HATASI" end

local tags = { [1] = "word 1", [2] = "word 2", [3] = "word 3", [4] = "word 4",
  [5] = "counter 0", [6] = "counter 1", [7] = "long 7", [8] = "long 8", [9] = "encoder",
  [10] = "inputs", [11] = "key", [12] = "data text", [13] = "passed over",
  [14] = "extended data", [16] = "NVRAM", [32] = "version", [35] = "text 35" }

local nvram_operations = { [0] = "write", [1] = "read" }
local blocks = { [0] = "calibration", [16] = "scrolling text" }
local block_values = { [0] = "cleared", [0xAA] = "values follow" }

local f = {
  version = ProtoField.uint8("volmar.capture.version", "Capture header version"),
  header_length = ProtoField.uint8("volmar.capture.header_length", "Capture header length"),
  kind = ProtoField.uint8("volmar.kind", "Kind", base.DEC, kinds),
  direction = ProtoField.uint8("volmar.direction", "Direction", base.DEC, directions),
  port = ProtoField.uint8("volmar.port", "Port", base.DEC, ports),
  attempt = ProtoField.uint8("volmar.attempt", "Attempt"),
  exchange_address = ProtoField.uint8("volmar.exchange.address", "Address of the exchange"),
  exchange_command = ProtoField.uint8("volmar.exchange.command", "Command of the exchange",
    base.DEC, commands),
  capture_verdict = ProtoField.uint8("volmar.capture.verdict", "The console's verdict", base.DEC,
    verdicts),
  reserved = ProtoField.uint8("volmar.capture.reserved", "Reserved"),

  start = ProtoField.uint8("volmar.start", "Start byte", base.HEX),
  address = ProtoField.uint8("volmar.address", "Address"),
  address_complement = ProtoField.uint8("volmar.address.complement", "Address complement",
    base.HEX),
  length = ProtoField.uint8("volmar.length", "Payload length"),
  length_complement = ProtoField.uint8("volmar.length.complement", "Payload length complement",
    base.HEX),
  command = ProtoField.uint8("volmar.command", "Command", base.DEC, commands),
  payload = ProtoField.bytes("volmar.payload", "Payload"),
  doubled = ProtoField.uint16("volmar.doubled", "Doubled 0xAA bytes"),
  crc = ProtoField.uint16("volmar.crc", "CRC-16", base.HEX),
  crc_computed = ProtoField.uint16("volmar.crc.computed", "CRC-16 computed", base.HEX),
  crc_status = ProtoField.string("volmar.crc.status", "CRC status"),

  byte1 = ProtoField.uint8("volmar.reply.byte1", "Byte 1 (not interpreted)", base.HEX),
  byte2 = ProtoField.uint8("volmar.reply.byte2", "Byte 2 (not interpreted)", base.HEX),
  flags = ProtoField.uint8("volmar.flags", "Flags", base.HEX),
  flag_records = ProtoField.bool("volmar.flags.records", "Record area", 8, nil, FLAG_RECORDS),
  flag_motor = ProtoField.bool("volmar.flags.motor", "Motor byte", 8, nil, FLAG_MOTOR),
  status = ProtoField.uint8("volmar.status", "Status", base.DEC, statuses, 0x0F),
  byte4 = ProtoField.uint8("volmar.reply.byte4", "Byte 4 (not interpreted)", base.HEX),
  motor = ProtoField.uint8("volmar.motor", "Motor"),
  records_length = ProtoField.uint8("volmar.records.length", "Record area length"),
  records_byte = ProtoField.uint8("volmar.records.byte", "Byte after the length (not interpreted)",
    base.HEX),
  records_area = ProtoField.bytes("volmar.records", "Record area and CRC as sent"),
  verdict = ProtoField.uint8("volmar.verdict", "Verdict", base.DEC, verdicts),
  since_request = ProtoField.double("volmar.since_request", "Read after the request (ms)"),

  record = ProtoField.string("volmar.record", "Record"),
  tag = ProtoField.uint8("volmar.record.tag", "Tag", base.DEC, tags),
  word1 = ProtoField.uint16("volmar.record.word1", "Word 1"),
  word2 = ProtoField.uint16("volmar.record.word2", "Word 2"),
  word3 = ProtoField.uint16("volmar.record.word3", "Word 3"),
  word4 = ProtoField.uint16("volmar.record.word4", "Word 4"),
  counter0 = ProtoField.int32("volmar.record.counter0", "Counter 0"),
  counter1 = ProtoField.int32("volmar.record.counter1", "Counter 1"),
  long7 = ProtoField.uint32("volmar.record.long7", "Long 7"),
  long8 = ProtoField.uint32("volmar.record.long8", "Long 8"),
  encoder = ProtoField.int32("volmar.record.encoder", "Encoder"),
  inputs = ProtoField.uint8("volmar.record.inputs", "Digital inputs"),
  key_group = ProtoField.uint8("volmar.record.key_group", "Key group"),
  key = ProtoField.uint8("volmar.record.key", "Key code"),
  data_text = ProtoField.string("volmar.record.data_text", "Data text"),
  passed_over = ProtoField.uint8("volmar.record.passed_over", "Byte passed over"),
  ext_type = ProtoField.uint8("volmar.record.ext_type", "Data type"),
  ext_data_text = ProtoField.string("volmar.record.ext_data_text", "Extended data text"),
  nvram = ProtoField.string("volmar.record.nvram", "NVRAM text"),
  version_text = ProtoField.string("volmar.record.version", "Program version"),
  text35 = ProtoField.string("volmar.record.text35", "Text 35"),

  clock_second = ProtoField.uint8("volmar.clock.second", "Second (BCD)", base.HEX),
  clock_minute = ProtoField.uint8("volmar.clock.minute", "Minute (BCD)", base.HEX),
  clock_hour = ProtoField.uint8("volmar.clock.hour", "Hour (BCD)", base.HEX),
  clock_running = ProtoField.uint8("volmar.clock.running", "Clock running"),
  clock_day = ProtoField.uint8("volmar.clock.day", "Day (BCD)", base.HEX),
  clock_month = ProtoField.uint8("volmar.clock.month", "Month (BCD)", base.HEX),
  clock_year = ProtoField.uint8("volmar.clock.year", "Year since 2000 (BCD)", base.HEX),
  row = ProtoField.uint8("volmar.display.row", "Display row"),
  column = ProtoField.uint8("volmar.display.column", "Display column"),
  text = ProtoField.string("volmar.text", "Text"),
  request_byte = ProtoField.uint8("volmar.request.byte", "Request byte"),
  mode_on = ProtoField.uint8("volmar.mode.on", "Mode on"),
  outputs = ProtoField.uint8("volmar.outputs", "Outputs", base.HEX),
  outputs_complement = ProtoField.uint8("volmar.outputs.complement", "Outputs complement",
    base.HEX),
  query_type = ProtoField.uint8("volmar.query.type", "Type flag"),
  preset_encoder = ProtoField.int32("volmar.preset.encoder", "Encoder preset"),
  preset_counter0 = ProtoField.int32("volmar.preset.counter0", "Counter 0 preset"),
  preset_counter1 = ProtoField.int32("volmar.preset.counter1", "Counter 1 preset"),
  padding = ProtoField.bytes("volmar.padding", "Padding"),
  memory_address = ProtoField.uint16("volmar.memory.address", "Address", base.HEX),
  eeprom_length = ProtoField.uint16("volmar.eeprom.length", "Length"),
  data = ProtoField.bytes("volmar.data", "Data"),
  nvram_operation = ProtoField.uint8("volmar.nvram.operation", "NVRAM operation", base.DEC,
    nvram_operations),
  block = ProtoField.uint8("volmar.block", "Parameter block", base.DEC, blocks),
  block_values = ProtoField.uint8("volmar.block.values", "Block values", base.HEX, block_values),
  scroll_seconds = ProtoField.uint8("volmar.scroll.seconds", "Seconds"),
  scroll_length = ProtoField.uint8("volmar.scroll.length", "Text length less 20"),
  calibration = ProtoField.uint16("volmar.calibration", "Calibration value"),
  interface_flags = ProtoField.uint8("volmar.calibration.flags", "Interface flags", base.HEX),
}
local field_list = {}
for _, field in pairs(f) do field_list[#field_list + 1] = field end
volmar.fields = field_list

local e = {
  malformed = ProtoExpert.new("volmar.malformed", "Malformed frame", expert.group.MALFORMED,
    expert.severity.ERROR),
  bad_crc = ProtoExpert.new("volmar.crc.bad", "Bad CRC", expert.group.CHECKSUM,
    expert.severity.WARN),
  rejected = ProtoExpert.new("volmar.rejected", "Reply rejected", expert.group.RESPONSE_CODE,
    expert.severity.WARN),
  status_error = ProtoExpert.new("volmar.status.error", "Terminal reports an error",
    expert.group.RESPONSE_CODE, expert.severity.NOTE),
}
volmar.experts = { e.malformed, e.bad_crc, e.rejected, e.status_error }

-- CRC-16/ARC: reflected polynomial 0xA001, initial value 0.
local function crc16(bytes, first, count)
  local crc = 0
  for i = first, first + count - 1 do
    crc = bxor(crc, bytes[i] or 0)
    for _ = 1, 8 do
      if band(crc, 1) ~= 0 then crc = bxor(rshift(crc, 1), 0xA001) else crc = rshift(crc, 1) end
    end
  end
  return crc
end

-- Code page 1254 from 0x80 on; bytes it leaves undefined keep their code.
local cp1254 = { [0x80] = 0x20AC, [0x82] = 0x201A, [0x83] = 0x0192, [0x84] = 0x201E,
  [0x85] = 0x2026, [0x86] = 0x2020, [0x87] = 0x2021, [0x88] = 0x02C6, [0x89] = 0x2030,
  [0x8A] = 0x0160, [0x8B] = 0x2039, [0x8C] = 0x0152, [0x91] = 0x2018, [0x92] = 0x2019,
  [0x93] = 0x201C, [0x94] = 0x201D, [0x95] = 0x2022, [0x96] = 0x2013, [0x97] = 0x2014,
  [0x98] = 0x02DC, [0x99] = 0x2122, [0x9A] = 0x0161, [0x9B] = 0x203A, [0x9C] = 0x0153,
  [0x9F] = 0x0178, [0xD0] = 0x011E, [0xDD] = 0x0130, [0xDE] = 0x015E, [0xF0] = 0x011F,
  [0xFD] = 0x0131, [0xFE] = 0x015F }

local function utf8_char(code)
  if code < 0x80 then return string.char(code) end
  if code < 0x800 then
    return string.char(bor(0xC0, rshift(code, 6)), bor(0x80, band(code, 0x3F)))
  end
  return string.char(bor(0xE0, rshift(code, 12)), bor(0x80, band(rshift(code, 6), 0x3F)),
    bor(0x80, band(code, 0x3F)))
end

-- A terminal text as the console quotes it: the bytes before the first zero
-- byte in code page 1254, control characters as \xNN.
local function quoted(text)
  local out = {}
  for _, byte in ipairs(text) do
    if byte == 0 then break end
    local code = cp1254[byte] or byte
    if code < 0x20 or code == 0x7F then
      out[#out + 1] = string.format("\\x%02X", code)
    else
      out[#out + 1] = utf8_char(code)
    end
  end
  return '"' .. table.concat(out) .. '"'
end

-- A text of single bytes with a capacity: bytes beyond it are dropped.
local function new_text(capacity) return { capacity = capacity } end
local function append(text, byte)
  if #text < text.capacity then text[#text + 1] = byte end
end

-- The bytes of `tvb` from `offset` as a table indexed from 0.
local function byte_table(tvb, offset, count)
  local t = {}
  for i = 0, count - 1 do t[i] = tvb(offset + i, 1):uint() end
  return t
end

-- Removes the doubling of 0xAA from `raw` positions `from`..`to`-1. Returns
-- the bytes (from 0), the raw position of each, the number of doubles, and
-- the raw position of the first 0xAA that stood alone (nil for none).
local function destuff(raw, from, to)
  local bytes, positions, doubles, lone = {}, {}, 0, nil
  local n, p = 0, from
  while p < to do
    local byte = raw[p]
    bytes[n], positions[n] = byte, p
    n, p = n + 1, p + 1
    if byte == START_BYTE then
      if p < to and raw[p] == START_BYTE then
        doubles, p = doubles + 1, p + 1
      elseif p < to and lone == nil then
        lone = p - 1
      end
    end
  end
  return bytes, positions, n, doubles, lone
end

local function le16(bytes, at) return (bytes[at] or 0) + 256 * (bytes[at + 1] or 0) end
local function le32(bytes, at)
  return le16(bytes, at) + 65536 * le16(bytes, at + 2)
end
local function signed32(value) if value >= 0x80000000 then return value - 0x100000000 end return value end

-- A tree item for payload bytes `at`..`at+count-1`, over those bytes when
-- the frame holds them all. `value` is nil for a bytes field, which takes its
-- bytes from the range (and is left out when the frame does not hold them).
local function add_at(tree, field, payload, at, count, value, label)
  local item
  if count > 0 and at + count <= payload.n_read then
    local range = payload.tvb(payload.offset + at, count)
    if value == nil then item = tree:add(field, range) else item = tree:add(field, range, value) end
  elseif value ~= nil then
    item = tree:add(field, value)
  else
    return tree
  end
  if label then item:set_text(label) end
  return item
end

local function text_of(payload, at, count)
  local t = {}
  for i = at, at + count - 1 do
    if payload.bytes[i] == nil then break end
    t[#t + 1] = payload.bytes[i]
  end
  t.capacity = #t
  return quoted(t)
end

-- The request's fields after its command byte, by command.
local request_fields = {
  [3] = function(tree, p)
    add_at(tree, f.memory_address, p, 1, 2, le16(p.bytes, 1))
    add_at(tree, f.data, p, 3, p.n - 3)
  end,
  [10] = function(tree, p)
    local names = { f.clock_second, f.clock_minute, f.clock_hour, f.clock_running, f.clock_day,
      f.clock_month, f.clock_year }
    for i, field in ipairs(names) do
      if i < p.n then add_at(tree, field, p, i, 1, p.bytes[i]) end
    end
  end,
  [12] = function(tree, p)
    add_at(tree, f.row, p, 1, 1, p.bytes[1])
    add_at(tree, f.text, p, 2, p.n - 2, text_of(p, 2, p.n - 2))
  end,
  [25] = function(tree, p)
    add_at(tree, f.request_byte, p, 1, 1, p.bytes[1])
    add_at(tree, f.mode_on, p, 2, 1, p.bytes[2])
  end,
  [51] = function(tree, p)
    add_at(tree, f.outputs, p, 1, 1, p.bytes[1])
    add_at(tree, f.outputs_complement, p, 2, 1, p.bytes[2])
  end,
  [54] = function(tree, p)
    for i = 1, p.n - 1 do add_at(tree, f.request_byte, p, i, 1, p.bytes[i]) end
  end,
  [57] = function(tree, p)
    add_at(tree, f.request_byte, p, 1, 1, p.bytes[1])
    add_at(tree, f.request_byte, p, 2, 1, p.bytes[2])
    add_at(tree, f.query_type, p, 3, 1, p.bytes[3])
  end,
  [60] = function(tree, p)
    add_at(tree, f.preset_encoder, p, 1, 4, signed32(le32(p.bytes, 1)))
    add_at(tree, f.preset_counter0, p, 5, 4, signed32(le32(p.bytes, 5)))
    add_at(tree, f.preset_counter1, p, 9, 4, signed32(le32(p.bytes, 9)))
    add_at(tree, f.padding, p, 13, p.n - 13)
  end,
  [67] = function(tree, p)
    add_at(tree, f.row, p, 1, 1, p.bytes[1])
    add_at(tree, f.column, p, 2, 1, p.bytes[2])
    add_at(tree, f.memory_address, p, 3, 2, le16(p.bytes, 3))
    add_at(tree, f.eeprom_length, p, 5, 1, p.bytes[5])
  end,
  [85] = function(tree, p)
    add_at(tree, f.data, p, 1, p.n - 1)
  end,
  [108] = function(tree, p)
    add_at(tree, f.nvram_operation, p, 1, 1, p.bytes[1])
    if p.n > 2 then add_at(tree, f.text, p, 2, p.n - 2, text_of(p, 2, p.n - 2)) end
  end,
  [115] = function(tree, p)
    add_at(tree, f.memory_address, p, 1, 2, le16(p.bytes, 1))
    add_at(tree, f.eeprom_length, p, 3, 2, le16(p.bytes, 3))
  end,
  [122] = function(tree, p)
    add_at(tree, f.block, p, 1, 1, p.bytes[1])
    add_at(tree, f.block_values, p, 2, 1, p.bytes[2])
    if p.bytes[2] ~= 0xAA then return end
    if p.bytes[1] == 16 then
      add_at(tree, f.row, p, 3, 1, p.bytes[3])
      add_at(tree, f.scroll_seconds, p, 4, 1, p.bytes[4])
      add_at(tree, f.scroll_length, p, 5, 1, p.bytes[5])
      add_at(tree, f.request_byte, p, 6, 1, p.bytes[6])
      add_at(tree, f.text, p, 7, p.n - 7, text_of(p, 7, p.n - 7))
    elseif p.bytes[1] == 0 then
      add_at(tree, f.calibration, p, 3, 2, 256 * (p.bytes[3] or 0) + (p.bytes[4] or 0))
      add_at(tree, f.interface_flags, p, 5, 1, p.bytes[5])
    end
  end,
}
request_fields[17] = request_fields[3]

-- The five bytes that open a request frame, each with its rule.
local head_fields = { f.start, f.address, f.address_complement, f.length, f.length_complement }

local function dissect_request(tvb, tree, pinfo, raw, r)
  local head = {}
  for i = 0, math.min(r, #head_fields) - 1 do head[i] = tree:add(head_fields[i + 1], tvb(i, 1)) end
  if r > 0 and raw[0] ~= START_BYTE then
    head[0]:add_proto_expert_info(e.malformed, string.format("No start byte: 0x%02X", raw[0]))
  end
  if r > 2 and raw[2] ~= 255 - raw[1] then
    head[2]:add_proto_expert_info(e.malformed, string.format(
      "Address complement 0x%02X does not match address %d (0x%02X expected)", raw[2], raw[1],
      255 - raw[1]))
  end
  if r > 4 and raw[4] ~= 255 - raw[3] then
    head[4]:add_proto_expert_info(e.malformed, string.format(
      "Length complement 0x%02X does not match length %d (0x%02X expected)", raw[4], raw[3],
      255 - raw[3]))
  end
  if r < 5 then
    tree:add_proto_expert_info(e.malformed, "Request frame cut short")
    return "Request (malformed)"
  end
  local n = raw[3]

  local bytes, positions, count, doubles, lone = destuff(raw, 5, r)
  tree:add(f.doubled, doubles)
  if lone then
    -- The terminal takes a 0xAA that stands alone for the start of a new
    -- frame: this one ends before it, and its CRC is never read.
    tree:add_tvb_expert_info(e.malformed, tvb(lone, 1),
      "A 0xAA byte stands undoubled: the terminal drops the frame there")
    local kept = 0
    while kept < count and positions[kept] < lone do kept = kept + 1 end
    count = kept
  end
  -- The payload and its CRC as the terminal takes them: with 0xAA doubled, a
  -- data source of their own.
  -- The request's fields are drawn over its payload only, never its CRC.
  local p = { bytes = bytes, n = math.min(n, count), tvb = tvb, offset = 5 }
  p.n_read = p.n
  if doubles > 0 then
    local hex = {}
    for i = 0, count - 1 do hex[#hex + 1] = string.format("%02x", bytes[i]) end
    p.tvb, p.offset = ByteArray.new(table.concat(hex)):tvb("Frame without doubled 0xAA"), 0
  end
  local address, command = raw[1], bytes[0]
  if n == 0 then
    tree:add_proto_expert_info(e.malformed, "No payload")
    return "Request (malformed)"
  end
  if count == 0 then
    if not lone then tree:add_proto_expert_info(e.malformed, "Request frame cut short") end
    return "Request (malformed)"
  end

  local payload_tree = add_at(tree, f.payload, p, 0, p.n)
  add_at(payload_tree, f.command, p, 0, 1, command)
  local fields = request_fields[command]
  if fields then fields(payload_tree, p) end

  if count < n + 2 then
    if not lone then tree:add_proto_expert_info(e.malformed, "Request frame cut short") end
  else
    local sent = le16(bytes, n)
    local computed = crc16(bytes, 0, n)
    local with_crc = { bytes = bytes, n_read = count, tvb = p.tvb, offset = p.offset }
    local item = add_at(tree, f.crc, with_crc, n, 2, sent)
    item:add(f.crc_computed, computed):set_generated()
    local status = sent == computed and "good" or "bad"
    item:add(f.crc_status, status):set_generated()
    if status == "bad" then item:add_proto_expert_info(e.bad_crc) end
    if count > n + 2 then
      tree:add_proto_expert_info(e.malformed, "Bytes after the CRC")
    end
  end
  return string.format("Request %d %s to %d", command, commands[command] or "unknown", address)
end

-- Judges and unpacks a reply as the console does, into a request buffer of
-- its own (a table from 0, positions not written reading 0). Returns the
-- verdict and the buffer.
local function judge(raw, r)
  local buf = {}
  local function raw_at(position) if position < r then return raw[position] end return 0 end
  local function copy_destuffed(from, to_index, count)
    local position = from
    for i = 0, count - 1 do
      local byte = raw_at(position)
      position = position + 1
      buf[to_index + i] = byte
      if byte == START_BYTE then position = position + 1 end
    end
  end
  if r == 0 then return NO_REPLY, buf end
  if raw[0] ~= START_BYTE then return NO_START_BYTE, buf end
  if r < 5 then return TOO_SHORT, buf end
  local flags = raw[3]
  local verdict = ACCEPTED
  local start = band(flags, FLAG_MOTOR) ~= 0 and 8 or 7
  if band(flags, FLAG_RECORDS) ~= 0 then
    local length = raw_at(start - 2)
    copy_destuffed(start, 0, length + 2)
    if crc16(buf, 0, length) ~= le16(buf, length) then verdict = BAD_CRC end
  end
  if verdict ~= ACCEPTED then return verdict, buf end
  buf[3] = flags
  if r >= 6 then
    local raw_until = band(flags, FLAG_RECORDS) ~= 0 and start or 5
    local index = 5
    while index < raw_until and index < r do
      buf[index] = raw_at(index)
      index = index + 1
    end
    if index < r then copy_destuffed(index, index, r - index) end
  end
  return verdict, buf
end

-- Walks the records as the console's decoder does and adds one item for
-- each, worded as the console's line monitor words it.
local function decode_records(tree, buf, length, start, words)
  local p = start
  local function byte()
    if p >= REQUEST_BUFFER then return 0 end
    local value = buf[p] or 0
    p = p + 1
    return value
  end
  local function word() local low = byte() return low + 256 * byte() end
  local function long() local low = word() return low + 65536 * word() end
  local function zero_ended(text)
    while p < REQUEST_BUFFER do
      local b = byte()
      append(text, b)
      if b == 0 then break end
    end
  end
  local function fixed(count)
    local text = new_text(count)
    for _ = 1, count do append(text, byte()) end
    return text
  end

  local remaining = length
  while p < REQUEST_BUFFER do
    local record_start = p
    local tag = byte()
    local said, add_values
    if tag >= 1 and tag <= 4 then
      local value = word()
      said = string.format("word %d = %d", tag, value)
      add_values = function(item) item:add(f["word" .. tag], value) end
    elseif tag == 5 or tag == 6 or tag == 9 then
      local value = signed32(long())
      local name = tag == 9 and "encoder" or ("counter " .. (tag - 5))
      said = string.format("%s = %d", name, value)
      local field = tag == 9 and f.encoder or (tag == 5 and f.counter0 or f.counter1)
      add_values = function(item) item:add(field, value) end
    elseif tag == 7 or tag == 8 then
      local value = long()
      said = string.format("long %d = %d", tag, value)
      add_values = function(item) item:add(tag == 7 and f.long7 or f.long8, value) end
    elseif tag == 10 then
      local value = byte()
      said = string.format("inputs = %d", value)
      add_values = function(item) item:add(f.inputs, value) end
    elseif tag == 11 then
      local group = byte()
      local key = byte()
      said = string.format("key group %d, key %d", group, key)
      add_values = function(item)
        item:add(f.key_group, group)
        item:add(f.key, key)
      end
    elseif tag == 12 then
      local group = byte()
      local text = new_text(48)
      zero_ended(text)
      said = string.format("key group %d, data text %s", group, quoted(text))
      add_values = function(item)
        item:add(f.key_group, group)
        item:add(f.data_text, quoted(text))
      end
    elseif tag == 13 then
      local value = byte()
      said = "record 13 passed over"
      add_values = function(item) item:add(f.passed_over, value) end
    elseif tag == 14 then
      local data_type = byte()
      local text = new_text(48)
      for c in string.format("Veritipi=%d / ", data_type):gmatch(".") do
        append(text, string.byte(c))
      end
      zero_ended(text)
      said = string.format("extended data %s", quoted(text))
      add_values = function(item)
        item:add(f.ext_type, data_type)
        item:add(f.ext_data_text, quoted(text))
      end
    elseif tag == 16 then
      local text = fixed(8)
      said = "NVRAM " .. quoted(text)
      add_values = function(item) item:add(f.nvram, quoted(text)) end
    elseif tag == 32 then
      local text = fixed(40)
      said = "version " .. quoted(text)
      add_values = function(item) item:add(f.version_text, quoted(text)) end
    elseif tag == 35 then
      local text = fixed(64)
      said = "text 35 " .. quoted(text)
      add_values = function(item) item:add(f.text35, quoted(text)) end
    else
      return -- an unknown tag ends the record area
    end
    local item = tree:add(f.record, said)
    item:add(f.tag, tag)
    add_values(item)
    words[#words + 1] = said
    -- The count wraps below zero, which ends the decoding.
    remaining = (remaining - (p - record_start)) % 256
    if remaining == 0 or remaining > 64 then return end
  end
end

local function dissect_reply(tvb, tree, pinfo, raw, r)
  local verdict, buf = judge(raw, r)
  local words = {}
  tree:add(f.verdict, verdict):set_generated()
  if r > 0 then tree:add(f.start, tvb(0, 1)) end
  if r > 1 then tree:add(f.byte1, tvb(1, 1)) end
  if r > 2 then tree:add(f.byte2, tvb(2, 1)) end
  if r < 4 then
    if r > 0 then tree:add_proto_expert_info(e.malformed, "Reply cut short") end
  else
    local flags = raw[3]
    local flags_item = tree:add(f.flags, tvb(3, 1))
    flags_item:add(f.flag_records, tvb(3, 1))
    flags_item:add(f.flag_motor, tvb(3, 1))
    flags_item:add(f.status, tvb(3, 1))
    if r > 4 then tree:add(f.byte4, tvb(4, 1)) end
    if r < 5 then tree:add_proto_expert_info(e.malformed, "Reply cut short") end
    local has_motor = band(flags, FLAG_MOTOR) ~= 0
    local position = 5
    if has_motor and r >= 5 then
      if r > 5 then
        tree:add(f.motor, tvb(5, 1))
        if verdict == ACCEPTED then words[#words + 1] = string.format("motor %d", raw[5]) end
      else
        tree:add_proto_expert_info(e.malformed, "Motor byte missing")
      end
      position = 6
    end
    if band(flags, FLAG_RECORDS) ~= 0 and r >= 5 then
      local start = position + 2
      if r > position then tree:add(f.records_length, tvb(position, 1)) end
      if r > position + 1 then tree:add(f.records_byte, tvb(position + 1, 1)) end
      local length = r > position and raw[position] or 0
      local area, _, count, doubles = destuff(raw, math.min(start, r), r)
      if r > start then tree:add(f.records_area, tvb(start, r - start)) end
      tree:add(f.doubled, doubles)
      -- The record area and its CRC as the console reads them: missing
      -- bytes read as 0.
      local crc_item = tree:add(f.crc, le16(area, length))
      if count < length + 2 then
        crc_item:add_proto_expert_info(e.malformed, "Record area cut short")
      end
      local computed = crc16(area, 0, length)
      crc_item:add(f.crc_computed, computed):set_generated()
      local status = verdict == BAD_CRC and "bad" or "good"
      crc_item:add(f.crc_status, status):set_generated()
      if status == "bad" then crc_item:add_proto_expert_info(e.bad_crc) end
      if verdict == ACCEPTED then decode_records(tree, buf, length, start, words) end
    end
    if verdict == ACCEPTED and band(flags, 0x0F) ~= 0 then
      tree:add_proto_expert_info(e.status_error, statuses[band(flags, 0x0F)])
    end
  end
  if verdict ~= ACCEPTED then tree:add_proto_expert_info(e.rejected, verdicts[verdict]) end

  local text = verdicts[verdict]
  if verdict == ACCEPTED and r >= 4 then
    text = "accepted: " .. statuses[band(raw[3], 0x0F)]
  end
  if #words > 0 then text = text .. "; " .. table.concat(words, "; ") end
  return text
end

-- The time of the last request, for the replies that follow it.
local request_times = {}
local last_request_time

function volmar.init()
  request_times = {}
  last_request_time = nil
end

function volmar.dissector(tvb, pinfo, tree)
  pinfo.cols.protocol = "VOLMAR"
  local root = tree:add(volmar, tvb())
  -- A header of another version may be laid out otherwise: nothing of it is
  -- read but its version.
  if tvb:len() >= 1 and tvb(0, 1):uint() ~= 1 then
    root:add(f.version, tvb(0, 1))
    root:add_proto_expert_info(e.malformed,
      string.format("Capture header of version %d, not 1: not read", tvb(0, 1):uint()))
    pinfo.cols.info = "Capture header of an unknown version"
    return
  end
  if tvb:len() < 10 or tvb(1, 1):uint() < 10 or tvb(1, 1):uint() > tvb:len() then
    root:add_proto_expert_info(e.malformed, "Capture header cut short")
    pinfo.cols.info = "Malformed capture header"
    return
  end
  local header_length = tvb(1, 1):uint()
  local kind, direction, attempt = tvb(2, 1):uint(), tvb(3, 1):uint(), tvb(5, 1):uint()
  local address, command = tvb(6, 1):uint(), tvb(7, 1):uint()
  local header = root:add(volmar, tvb(0, header_length), "Capture header")
  header:add(f.version, tvb(0, 1))
  header:add(f.header_length, tvb(1, 1))
  header:add(f.kind, tvb(2, 1))
  header:add(f.direction, tvb(3, 1))
  header:add(f.port, tvb(4, 1))
  header:add(f.attempt, tvb(5, 1))
  header:add(f.exchange_address, tvb(6, 1))
  header:add(f.exchange_command, tvb(7, 1))
  header:add(f.capture_verdict, tvb(8, 1))
  header:add(f.reserved, tvb(9, 1))

  -- An attempt that read nothing has no bytes after the header.
  local r = tvb:len() - header_length
  local frame = r > 0 and tvb(header_length):tvb() or nil
  local raw = r > 0 and byte_table(frame, 0, r) or {}
  local arrow = direction == 0 and "→" or "←"
  local far_side = tvb(4, 1):uint() == 1 and "auxiliary port" or string.format("terminal %d", address)
  if kind == 2 then far_side = "line" end
  pinfo.cols.src = direction == 0 and "console" or far_side
  pinfo.cols.dst = direction == 0 and far_side or "console"

  if not pinfo.visited then
    if kind == 0 then
      last_request_time = pinfo.abs_ts
    elseif kind == 1 and last_request_time then
      -- In ms, to the microsecond the capture keeps.
      request_times[pinfo.number] = math.floor((pinfo.abs_ts - last_request_time) * 1e6 + 0.5) / 1000
    end
  end

  if kind == 0 then
    local text = dissect_request(frame, root, pinfo, raw, r)
    pinfo.cols.info = string.format("%s %s, attempt %d", arrow, text, attempt)
  elseif kind == 1 then
    if request_times[pinfo.number] then
      root:add(f.since_request, request_times[pinfo.number]):set_generated()
    end
    -- The console takes at most the reply area's 128 bytes.
    local text = dissect_reply(frame, root, pinfo, raw, math.min(r, REPLY_AREA))
    pinfo.cols.info = string.format("%s Reply to %d %s from %d, attempt %d: %s", arrow, command,
      commands[command] or "unknown", address, attempt, text)
  else
    if r > 0 then root:add(f.data, frame()) end
    pinfo.cols.info = string.format("%s %s, %d bytes", arrow, kinds[kind] or "unknown", r)
  end
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER5, volmar)
