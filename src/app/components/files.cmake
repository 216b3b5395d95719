qt_target_qml_sources(olvista_lib QML_FILES
    app/components/AppTitleBar.qml
    app/components/AppIcon.qml
    app/components/AppIconButton.qml
    app/components/AppCard.qml
    app/components/AppDivider.qml
    app/components/AppListRow.qml
    app/components/FilledButton.qml
    app/components/AppTextButton.qml
    app/components/AppTextField.qml
    app/components/AppProgress.qml
    app/components/TransientNotice.qml
    app/components/SegmentedSelector.qml
    app/components/AppFormField.qml
    app/components/AppPage.qml
    app/components/BusyButton.qml
    app/components/AppDialog.qml
)
