// The script's own reference counts on natives (retain and release rows).
#pragma once

// Script retains per native still outstanding (tests).
unsigned jsb_script_retain_count(void* native);

// A reference a native took on the script's behalf and keeps (cc.GLNode's
// create): counted as one script retain, so a script release gives it back.
void jsb_script_retain_adopt(void* native);
