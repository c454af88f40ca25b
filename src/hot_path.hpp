// KORAX_HOT marks a function on the way from a wake-up to what it brings on the terminal: a
// drive's answer or a typed key. The compiler keeps these functions side by side, so the first
// pass after a sleep, when little of the program is still in the processor's caches and
// address translation buffers, runs over a few code pages instead of one for nearly every
// call.
#pragma once

#define KORAX_HOT [[gnu::hot]]
