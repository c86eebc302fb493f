//===- NoMachineryTest.cpp - load operations before a machinery is installed ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "host/OVMediaManager.h"

namespace {

// Calls the load operations of a media manager while no load machinery is installed and expects
// nothing to happen: those with a result give false or null, the others just return. The state
// read at the end must still be that of a fresh manager, which needs a reload.
TEST(OVMediaManagerWithoutMachinery, LoadOperationsDoNothing) {
    // The machinery is shared by the whole process, so this test needs a program where none was
    // installed before.
    ASSERT_EQ(OVMediaManager::loadMachinery(), nullptr);
    OVMediaManager::installLoadMachinery(nullptr);
    EXPECT_EQ(OVMediaManager::loadMachinery(), nullptr);

    auto manager = std::make_shared<OVMediaManager>();
    EXPECT_FALSE(manager->loadData());
    EXPECT_FALSE(manager->reloadData());
    EXPECT_FALSE(manager->_loadData());
    manager->_loadDataIfNeeded();
    manager->cancelLoadData();
    manager->unloadData();
    manager->_loadDataThreaded();
    manager->_unloadDataThreaded();
    manager->_performLoadData();
    EXPECT_FALSE(manager->performLoadData());
    manager->lockLoadData();
    manager->unlockLoadData();
    EXPECT_FALSE(manager->isLoadingDisabled());
    EXPECT_FALSE(manager->iconNamed("playlist"));
    manager->_privateInit();
    manager->_privateDealloc();
    EXPECT_TRUE(manager->canLoadData());
    // Nothing was published and no state moved.
    EXPECT_FALSE(manager->rootMediaGroup());
    EXPECT_FALSE(manager->isLoading());
    EXPECT_TRUE(manager->needsReload());
    EXPECT_FALSE(manager->didCreateLoadDataLock());
}

}  // namespace
