#pragma once

#include "Foundation/TextConversion.h"
#include "Model/Documents/Document.h"
#include "Model/Transactions/Transaction.h"

#include <gtest/gtest.h>

/// One open document with one design asset, and the entity types the tests use.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = Kr::DocumentMgr::get().createDocument(L"Bracket");
        asset = document->createAsset(L"Bracket Design", "DesignAsset");
        transactions = document->transactionMgr();
    }
    void TearDown() override { Kr::DocumentMgr::get().closeAll(); }

    static const Kr::EntityMetaType* bodyType() { return Kr::EntityMetaType::find("Body"); }
    static const Kr::EntityMetaType* faceType() { return Kr::EntityMetaType::find("Face"); }

    Kr::Entity* makeBody(double width)
    {
        auto body = asset->createEntity(bodyType());
        body->setValue("width", width);
        return body.get();
    }
    /// Two bodies, 1 wide, as a case of a table begins afresh: the redo list that the case before
    /// left is dropped first, which making them would leave stale.
    struct BodyAndLid {
        Kr::Entity* body;
        Kr::Entity* lid;
    };
    BodyAndLid freshBodyAndLid()
    {
        transactions->trimRedo();
        return {makeBody(1.0), makeBody(1.0)};
    }
    Kr::DesignSnapshot design() const { return document->snapshot(); }

    Kr::Document* document = nullptr;
    Kr::Asset* asset = nullptr;
    Kr::TransactionMgr* transactions = nullptr;
};
