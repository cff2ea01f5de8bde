// The 300 ms heartbeat's trigger from outside: a desktop that cannot be polled for [Alt]
// pushes its trigger instead.
#pragma once

// A trigger came from the desktop (a lone [Alt] let go, a key bound to a capture, `velmorix
// --capture`): the next tick takes it as [Alt] held alone, with the same guards and messages,
// and only that tick.
void note_pushed_trigger();
