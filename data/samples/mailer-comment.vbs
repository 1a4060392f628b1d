' Harmless sample of a mass-mailer marker: .Attachments.Add( only in a comment.
WScript.Echo "Zorv test sample"
