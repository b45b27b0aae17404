/*
 * Supplies the picks and the recording handler that the selection tests share. A test makes
 * entities, wraps them with pick(), and compares the handler's lines with the order of notices it
 * expects. Entities are numbered in order of creation across types, so a body made first and a
 * face made next read as "Body:1" and "Face:2".
 */
#pragma once

#include "ModelFixture.h"

#include "Model/Selections/SelectionSet.h"

#include <string>
#include <vector>

/// Selections of the bracket design, and a set handler that writes down every call it gets.
class SelectionTest : public ModelTest {
protected:
    // Each call makes a new selection, so two picks of one entity are different objects with the
    // same target.
    static Kr::StrongRef<Kr::Selection> pick(Kr::Entity* entity)
    {
        return Kr::StrongRef<Kr::LogicalSelection>(Kr::LogicalSelection::make(Kr::ObjectPath::make(entity)));
    }
    Kr::Entity* makeFace(Kr::Entity* body) { return asset->createEntity(faceType(), body).get(); }
};

class RecordingHandler : public Kr::ISelectionSetHandler {
public:
    /// Lines like "begin", "+Face:3", "-Body:1", "end": "<" before and ">" after each change.
    std::vector<std::string> calls;
    /// Objects the may-remove query refuses.
    std::vector<const void*> kept;
    // Set at each begin and kept after the end, so it can be read once the change is over.
    const Kr::Object* lastSender = nullptr;

    void onSelectionSetChangeBegin(Kr::SelectionSet*, const Kr::Object* sender) override
    {
        lastSender = sender;
        calls.push_back("begin");
    }
    void onSelectionSetChangeEnd(Kr::SelectionSet*, const Kr::Object*) override { calls.push_back("end"); }
    void onPreAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& s) override
    {
        calls.push_back("<+" + name(s));
    }
    void onPostAddSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& s) override
    {
        calls.push_back(">+" + name(s));
    }
    void onPreRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& s) override
    {
        calls.push_back("<-" + name(s));
    }
    void onPostRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& s) override
    {
        calls.push_back(">-" + name(s));
    }
    bool onMayRemoveSelection(Kr::SelectionSet*, const Kr::StrongRef<Kr::Selection>& s) override
    {
        // Compares addresses, so kept has to hold the entities themselves and not selections of
        // them. The query leaves no line in calls.
        return std::find(kept.begin(), kept.end(), s->target().identity()) == kept.end();
    }

    static std::string name(const Kr::StrongRef<Kr::Selection>& s)
    {
        const auto* logical = Kr::queryInterface<Kr::LogicalSelection>(s.get());
        auto* entity = logical ? Kr::queryInterface<Kr::Entity>(logical->logicalPath().leaf()) : nullptr;
        // Anything but a logical selection whose path ends in an entity reads as "?".
        return entity ? entity->metaType()->name() + ":" + std::to_string(entity->id()) : "?";
    }
};
