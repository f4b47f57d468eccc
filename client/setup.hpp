// Start-up. Its counterpart, the shutdown routine, is declared in core/requests.hpp, where all can reach it.
#pragma once

void drov_setup_initialize();
