#pragma once

#include "Model/Documents/Document.h"
#include "Scene/SceneAssetAdapter.h"

/// The domain adapter of an ordinary design, whose scene answers the scene-adapter query.
class DesignAdapter : public Kr::AssetAdapter {
public:
    void* queryInterface(const Kr::UniqueString* id) const override
    {
        if (id == Kr::Scene::SceneAssetAdapter::interfaceId())
            return const_cast<Kr::Scene::SceneAssetAdapter*>(&scene);
        return Kr::AssetAdapter::queryInterface(id);
    }
    Kr::Scene::SceneAssetAdapter scene;
};
