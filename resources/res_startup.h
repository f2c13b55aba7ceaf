// Ids of start-up: classes, command line, splash, shut-down.
#pragma once
