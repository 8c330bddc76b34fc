// The device's unique id as the game shows it: stable across runs on one machine, yet not the
// system's machine id itself, which the system asks programs to keep to themselves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin {

// The id for a machine id: 32 hexadecimal digits derived from it with a keyed hash that is
// particular to this game, so the machine id cannot be read back from what is shown.
std::string device_id_from_machine_id(std::string_view machine_id);

// The system's machine id (the first of `candidates` that holds one), trimmed; nullopt when
// none can be read.
std::optional<std::string> read_machine_id(std::initializer_list<std::filesystem::path> candidates =
                                               {"/etc/machine-id", "/var/lib/dbus/machine-id"});

// Where an id made without a machine id is kept: the per-user state folder ("device_id"),
// where a file of the former place (the data folder) is moved on the first ask.
std::filesystem::path device_id_file();

// This device's id. Without a machine id, a random id is made once and kept in
// `fallback_file` (device_id_file()), so the device keeps its id across runs.
std::string read_device_id();
std::string read_device_id(const std::optional<std::string>& machine_id,
                           const std::filesystem::path& fallback_file);

}  // namespace vorlin
