// The XML configuration file.
#pragma once

#include "client/core/config.hpp"

#include <string>

// Unknown elements are logged and passed over. False, with the last error set, changes nothing.
bool drov_xml_parse_config(drov_config_t& config, const std::string& path);
