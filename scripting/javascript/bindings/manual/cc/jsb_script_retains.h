// The script's own reference counts on natives (retain and release rows).
#pragma once

// Script retains per native still outstanding (tests).
unsigned jsb_script_retain_count(void* native);
