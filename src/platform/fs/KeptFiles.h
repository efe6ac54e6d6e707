#pragma once
// The file door whole: every header of platform/fs that the program uses to
// keep its files and folders, for a source that uses several of them.

#include "platform/fs/FileIdentity.h"
#include "platform/fs/FileReading.h"
#include "platform/fs/KeptFolder.h"
#include "platform/fs/KeptLock.h"
#include "platform/fs/KeptTemporary.h"
#include "platform/fs/KeptWorkFolder.h"
#include "platform/fs/OwnMark.h"
